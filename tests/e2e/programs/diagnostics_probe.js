// Run by the diagnostics probe on the diagnostics page, as the body of an
// async function: what the page shows once it has its report.
const shown = () => document.getElementById("report").getAttribute("aria-busy") === "false";
await new Promise((resolve) => {
  const look = () => (shown() ? resolve() : setTimeout(look, 50));
  look();
});
const rows = (id) =>
  Array.from(document.getElementById(id).rows, (row) => Array.from(row.cells, (cell) => cell.textContent));
return JSON.stringify({
  text: document.body.innerText,
  till: document.getElementById("till").textContent,
  version: document.getElementById("version").textContent,
  source: document.getElementById("source").textContent,
  printers: rows("printers"),
  devices: rows("devices"),
  errors: rows("errors"),
  failure: document.getElementById("failure").hidden ? null : document.getElementById("failure").textContent,
  button: document.getElementById("back").textContent,
  // Where the button is, for a real pointer's click.
  button_centre: (() => {
    const r = document.getElementById("back").getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  })(),
  inner_height: innerHeight,
});
