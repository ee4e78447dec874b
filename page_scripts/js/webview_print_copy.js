// print() of a build that prints without a dialog: the document is copied
// now, within the call, as a browser's print() captures the page before it
// returns, so that `window.print(); cart.clear()` prints the cart.
__RAW_document_copy__
window.print = function () {
  return window.__KAVRU_INTERNALS__.invoke('plugin:webview|print', {
    html: copyDocument(document),
    base: document.baseURI,
  });
};
