// The body of a function called with `width`: the height, in CSS px, of the
// document laid out `width` px wide with its print style rules in force
// (screen-only rules out), so that the receipt's paper can hold it whole.
// Everything it changes is put back before it returns, within the same
// task, so the page never shows the change.
const undo = [];
const swapMedia = (list) => {
  const text = list && list.mediaText;
  if (!text || !/\b(print|screen)\b/i.test(text)) return;
  list.mediaText = text.replace(/\b(print|screen)\b/gi,
                                (type) => (type.toLowerCase() === "print" ? "screen" : "speech"));
  undo.push(() => { list.mediaText = text; });
};
const swapRules = (rules) => {
  for (const rule of rules) {
    if (rule.media) swapMedia(rule.media);
    if (rule.styleSheet) swapSheet(rule.styleSheet);
    if (rule.cssRules) swapRules(rule.cssRules);
  }
};
const swapSheet = (sheet) => {
  swapMedia(sheet.media);
  let rules = null;
  try {
    rules = sheet.cssRules;
  } catch {
    return;  // another origin's style sheet: its rules cannot be read
  }
  swapRules(rules);
};
const root = document.documentElement;
const style = root.getAttribute("style");
try {
  for (const sheet of document.styleSheets) swapSheet(sheet);
  root.style.setProperty("width", width + "px", "important");
  const body = document.body;
  return Math.max(root.getBoundingClientRect().height,
                  body ? body.getBoundingClientRect().bottom + window.scrollY : 0);
} finally {
  if (style === null) root.removeAttribute("style"); else root.setAttribute("style", style);
  for (const step of undo.reverse()) step();
}
