// Run by the test probe on local pages, as the body of an async function:
// what the bridge answers there.
const settle = async (promise) => {
  try {
    return ["ok", await promise];
  } catch (e) {
    return ["error", e];
  }
};
const internals = window.__KAVRU_INTERNALS__;
return JSON.stringify({
  labels: [internals.metadata.currentWindow.label, internals.metadata.currentWebview.label],
  greet: await settle(internals.invoke("greet")),
  print: await settle(window.print()),
  start_dragging: await settle(internals.invoke("plugin:window|start_dragging")),
});
