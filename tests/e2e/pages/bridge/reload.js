// A fresh document under the same policy: the first invocation tries the
// bridge endpoint again before falling back. The policy reports each refused
// request to the endpoint.
(async function () {
  let refused = 0;
  document.addEventListener("securitypolicyviolation", (e) => {
    if (e.blockedURI.startsWith("ipc:")) refused += 1;
  });
  let result;
  try {
    await window.print();
    result = "resolved";
  } catch (e) {
    result = e;
  }
  fetch("/beacon/reloaded", { method: "POST", body: JSON.stringify({ refused, result }) });
})();
