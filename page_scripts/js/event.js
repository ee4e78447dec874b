Object.defineProperty(window, '__KAVRU_EMIT_EVENT__', {
  value: function (eventData, ids) {
    const all = window.__KAVRU_EVENT_LISTENERS__;
    const listeners = all && all[eventData.event];
    if (!listeners) return;
    for (const id of ids) {
      const listener = listeners[id];
      if (listener) {
        eventData.id = id;
        window.__KAVRU_INTERNALS__.runCallback(listener.handlerId, eventData);
      }
    }
  },
});
