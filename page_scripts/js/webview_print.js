window.print = function () {
  return window.__KAVRU_INTERNALS__.invoke('plugin:webview|print');
};
