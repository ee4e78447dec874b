// A fresh document under the same policy: the first invocation tries the
// bridge endpoint again before falling back.
(async function () {
  let fetches = 0;
  const original = window.fetch;
  window.fetch = function (url) {
    if (String(url).startsWith("ipc:")) fetches += 1;
    return original.apply(this, arguments);
  };
  let result;
  try {
    await window.print();
    result = "resolved";
  } catch (e) {
    result = e;
  }
  original("/beacon/reloaded", { method: "POST", body: JSON.stringify({ fetches, result }) });
})();
