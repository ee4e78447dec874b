function unregisterListener(event, eventId) {
  const all = window.__KAVRU_EVENT_LISTENERS__;
  const listener = all && all[event] && all[event][eventId];
  if (listener) window.__KAVRU_INTERNALS__.unregisterCallback(listener.handlerId);
}
Object.defineProperty(window, '__KAVRU_EVENT_PLUGIN_INTERNALS__', {
  value: { unregisterListener },
});
