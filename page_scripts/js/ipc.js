(function () {
  const internals = window.__KAVRU_INTERNALS__;
  Object.defineProperty(internals, 'ipc', {
    value: Object.freeze(function (message) {
      internals.postMessage(message);
    }),
  });
})();
