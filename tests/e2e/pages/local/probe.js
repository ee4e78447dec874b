// Reports every policy violation of the page it is loaded in, and what the
// page looked like once it had loaded.
document.addEventListener("securitypolicyviolation", (event) => {
  fetch("/beacon/violation", {
    method: "POST",
    body: JSON.stringify({ directive: event.effectiveDirective, blocked: event.blockedURI }),
  });
});
window.addEventListener("load", () => {
  const heading = document.querySelector("h1");
  fetch("/beacon/probe-loaded", {
    method: "POST",
    body: JSON.stringify({ headingColor: heading && getComputedStyle(heading).color }),
  });
});
