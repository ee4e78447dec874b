// A copy of a document as it is at this moment, as HTML text to be laid out
// again somewhere else: what a browser's print() captures while the page's
// script waits. Spliced into the scripts that print; defines `copyDocument`.
// State that lives in properties rather than in the markup is written into
// the copy (form fields, canvases, style rules added through the CSSOM);
// scripts and whatever would navigate or load a page of its own are left out,
// as the copy is never run, only drawn.
const copyDocument = (doc) => {
  const root = doc.documentElement;
  if (!root) return "";
  const copy = root.cloneNode(true);
  // Both trees have the same shape, so the n-th match of a selector in one
  // is the n-th in the other.
  const pairs = (selector) => {
    const live = root.querySelectorAll(selector);
    const copied = copy.querySelectorAll(selector);
    return Array.from(live, (element, index) => [element, copied[index]]);
  };
  for (const [live, copied] of pairs("input")) {
    if (live.type === "checkbox" || live.type === "radio") {
      copied.toggleAttribute("checked", live.checked);
    } else if (live.type !== "file") {
      copied.setAttribute("value", live.value);
    }
  }
  for (const [live, copied] of pairs("textarea")) copied.textContent = live.value;
  for (const [live, copied] of pairs("select")) {
    Array.from(live.options).forEach((option, index) => {
      const copiedOption = copied.options[index];
      if (copiedOption) copiedOption.toggleAttribute("selected", option.selected);
    });
  }
  for (const [live, copied] of pairs("canvas")) {
    let picture = null;
    try {
      picture = live.toDataURL();
    } catch {
      continue;  // a canvas drawn from another origin cannot be read
    }
    const image = doc.createElement("img");
    for (const attribute of Array.from(copied.attributes)) {
      image.setAttribute(attribute.name, attribute.value);
    }
    image.setAttribute("src", picture);
    image.setAttribute("width", String(live.width));
    image.setAttribute("height", String(live.height));
    copied.replaceWith(image);
  }
  const ruleText = (sheet) => {
    try {
      return Array.from(sheet.cssRules, (rule) => rule.cssText).join("\n");
    } catch {
      return null;  // another origin's rules cannot be read
    }
  };
  // Style sheets filled through insertRule() have no text of their own.
  for (const [live, copied] of pairs("style")) {
    const text = live.sheet ? ruleText(live.sheet) : null;
    if (text !== null) copied.textContent = text;
  }
  const head = copy.querySelector("head") || copy;
  for (const sheet of doc.adoptedStyleSheets || []) {
    const text = ruleText(sheet);
    if (text === null) continue;
    const style = doc.createElement("style");
    style.textContent = text;
    head.appendChild(style);
  }
  // The copy is laid out at the document's own base address.
  for (const element of copy.querySelectorAll(
    "script, noscript, base, iframe, frame, object, embed, meta[http-equiv]")) {
    element.remove();
  }
  // An image waiting to be scrolled into view would never load off screen.
  for (const image of copy.querySelectorAll("img[loading]")) image.setAttribute("loading", "eager");
  const doctype = doc.doctype ? new XMLSerializer().serializeToString(doc.doctype) : "";
  return doctype + copy.outerHTML;
};
