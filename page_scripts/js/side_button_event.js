// Body of a function called with `detail`: the JSON text of one side-button
// press or release. Dispatches it at the element under the pointer, with every
// position field at the pointer's place in the view.
const d = JSON.parse(detail);
const target = document.elementFromPoint(d.x, d.y) || document.documentElement;
const event = new MouseEvent(d.type, {
  bubbles: true,
  cancelable: true,
  composed: true,
  view: window,
  detail: d.clickCount,
  screenX: window.screenX + d.x,
  screenY: window.screenY + d.y,
  clientX: d.x,
  clientY: d.y,
  ctrlKey: d.ctrlKey,
  metaKey: d.metaKey,
  shiftKey: d.shiftKey,
  altKey: d.altKey,
  button: d.button,
  buttons: d.buttons,
});
// The constructor derives these from scrolling and layout; the window reports
// the pointer's place in the view for all of them.
for (const [name, value] of [["x", d.x], ["y", d.y], ["pageX", d.x], ["pageY", d.y],
                             ["layerX", d.x], ["layerY", d.y]]) {
  Object.defineProperty(event, name, { value, enumerable: true });
}
return target.dispatchEvent(event);
