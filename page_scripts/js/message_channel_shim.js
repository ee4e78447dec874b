// The message channel: a frozen `ipc` object that hands strings to the web
// view's "ipc" script-message handler.
(function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.ipc;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage(s) {
        post(String(s));
      },
    }),
  });
})();
