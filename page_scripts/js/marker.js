Object.defineProperty(window, '__KAVRU__', { value: true });
if (!('__KAVRU_INTERNALS__' in window)) {
  Object.defineProperty(window, '__KAVRU_INTERNALS__', { value: { plugins: {} } });
}
