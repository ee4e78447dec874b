// Run at document start in every frame of a build that prints without a
// dialog. An inner frame's print() (printing libraries copy the receipt into
// a hidden frame and print that) hands the frame to the relay in the
// program's own script world, which copies it there, out of reach of the
// page's scripts, and tells the program the frame's true origin. It returns
// nothing, as a browser's print() does. The top frame's print() is the
// bridge's.
(function () {
  "use strict";
  if (window === window.top) return;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const PrintEvent = CustomEvent;
  window.print = function () {
    dispatch.call(document, new PrintEvent("kavru-frame-print"));
  };
})();
