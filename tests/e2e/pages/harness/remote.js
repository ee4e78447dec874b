// Lets the test drive this page: runs scripts the test server hands out and
// posts their results back.
(function () {
  async function loop() {
    for (;;) {
      let response;
      try {
        response = await fetch("/harness/poll", { cache: "no-store" });
      } catch (e) {
        await new Promise((r) => setTimeout(r, 200));
        continue;
      }
      if (response.status !== 200) continue;
      const command = await response.json();
      const result = { id: command.id };
      try {
        const run = new Function("return (async () => {" + command.script + "})();");
        result.value = await run();
      } catch (e) {
        result.error = String(e && e.stack ? e.stack : e);
      }
      await fetch("/harness/result", { method: "POST", body: JSON.stringify(result) });
    }
  }
  loop();
})();
