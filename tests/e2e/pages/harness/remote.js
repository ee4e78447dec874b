// Lets the test drive this page: runs scripts the test server hands out and
// posts their results back. A script is offered to every page that polls
// (one that navigated away may still hold a poll); a page runs it only after
// the server granted it the claim, so each script runs exactly once.
// A script that leaves the page (or closes it) sets window.__harnessAfterReply:
// it runs once the result has reached the server, which a navigation started
// earlier would have cut off.
(function () {
  const post = (path, value) =>
    fetch(path, { method: "POST", cache: "no-store", body: JSON.stringify(value) });

  async function loop() {
    for (;;) {
      let command;
      try {
        const response = await fetch("/harness/poll", { cache: "no-store" });
        if (response.status !== 200) continue;
        command = await response.json();
        if ((await post("/harness/claim", command.id)).status !== 204) continue;
      } catch (e) {
        await new Promise((r) => setTimeout(r, 200));
        continue;
      }
      const result = { id: command.id };
      try {
        const run = new Function("return (async () => {" + command.script + "})();");
        result.value = await run();
      } catch (e) {
        result.error = String(e && e.stack ? e.stack : e);
      }
      await post("/harness/result", result);
      const after = window.__harnessAfterReply;
      delete window.__harnessAfterReply;
      if (after) after();
    }
  }
  loop();
})();
