(function () {
  function deepFreeze(value) {
    if (typeof value === 'object' && value !== null) {
      for (const member of Object.values(value)) deepFreeze(member);
      Object.freeze(value);
    }
    return value;
  }
  Object.defineProperty(window.__KAVRU_INTERNALS__, '__KAVRU_PATTERN__', {
    value: deepFreeze({ pattern: __TEMPLATE_pattern__ }),
  });
})();
