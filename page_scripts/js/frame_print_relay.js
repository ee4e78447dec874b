// Run at document start in every frame, in the program's own script world:
// the other half of frame_print.js. It copies the frame's document as it is
// at the call and posts it with the frame's origin, which the page's scripts
// cannot change in this world.
(function () {
  "use strict";
  __RAW_document_copy__
  document.addEventListener("kavru-frame-print", () => {
    if (window === window.top) return;
    window.webkit.messageHandlers.kavruFramePrint.postMessage(JSON.stringify({
      origin: self.origin,
      base: document.baseURI,
      html: copyDocument(document),
    }));
  }, true);
})();
