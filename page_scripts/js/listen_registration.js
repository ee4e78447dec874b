(function () {
  'use strict';
  const eventName = __TEMPLATE_event__;
  const listenerId = __TEMPLATE_listener_id__;
  if (window.__KAVRU_EVENT_LISTENERS__ === undefined) {
    Object.defineProperty(window, '__KAVRU_EVENT_LISTENERS__', { value: Object.create(null) });
  }
  const listeners = window.__KAVRU_EVENT_LISTENERS__;
  if (listeners[eventName] === undefined) {
    Object.defineProperty(listeners, eventName, { value: Object.create(null) });
  }
  Object.defineProperty(listeners[eventName], listenerId, {
    value: { target: __TEMPLATE_target__, handlerId: __TEMPLATE_handler_id__ },
    configurable: true,
  });
})();
