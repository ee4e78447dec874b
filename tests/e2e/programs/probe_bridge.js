// Run by the test probe on local pages, as the body of an async function:
// what the bridge answers there, and whether the page's own policy lets an
// inline script run (a script added by this probe is subject to it).
const settle = async (promise) => {
  try {
    return ["ok", await promise];
  } catch (e) {
    return ["error", e];
  }
};
const inlineScriptOutcome = async () => {
  const violation = new Promise((resolve) =>
    document.addEventListener(
      "securitypolicyviolation",
      (e) => resolve({ directive: e.effectiveDirective, blocked: e.blockedURI }),
      { once: true }
    )
  );
  const script = document.createElement("script");
  script.textContent = "window.kavruProbeInlineRan = true;";
  document.head.appendChild(script);
  // An inline script runs as it is inserted; only a refused one is reported.
  if (window.kavruProbeInlineRan === true) return { ran: true, violation: null };
  return { ran: false, violation: await violation };
};
const internals = window.__KAVRU_INTERNALS__;
return JSON.stringify({
  labels: [internals.metadata.currentWindow.label, internals.metadata.currentWebview.label],
  greet: await settle(internals.invoke("greet")),
  print: await settle(window.print()),
  start_dragging: await settle(internals.invoke("plugin:window|start_dragging")),
  inline_script: await inlineScriptOutcome(),
});
