// Tells the window whether the file input about to open its chooser asks for
// folders: the chooser request itself does not say.
document.addEventListener("click", (event) => {
  "use strict";
  const input = event.target;
  if (!(input instanceof HTMLInputElement) || input.type !== "file") return;
  window.webkit.messageHandlers.kavruFileInput.postMessage(input.webkitdirectory ? "folders" : "files");
}, true);
