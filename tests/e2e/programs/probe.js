// Run by the test probe in every finished page: what the page shows, and
// where the first button sits, as one JSON text.
(() => {
  const text = (selector) => {
    const element = document.querySelector(selector);
    return element ? element.textContent.trim() : null;
  };
  const button = document.querySelector("button");
  const rect = button ? button.getBoundingClientRect() : null;
  const heading = document.querySelector("h1");
  return JSON.stringify({
    title: document.title,
    h1: text("h1"),
    p: text("p"),
    button: button ? button.textContent.trim() : null,
    button_rect: rect && { x: rect.x, y: rect.y, width: rect.width, height: rect.height },
    h1_color: heading ? getComputedStyle(heading).color : null,
  });
})();
