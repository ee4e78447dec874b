// What a hostile page (or a third-party frame inside the POS page) can throw
// at the native side: the message handlers, the bridge endpoint and the local
// origin. Each function returns what happened to each attempt, so the test
// can tell that the garbage was really sent and not refused by the page.
(function () {
  const MB = 1 << 20;
  const DEPTH = 200000;
  const ENDPOINT = "ipc://localhost/";
  const PRINT = ENDPOINT + "plugin%3Awebview%7Cprint";
  const LOCAL = "kavru://localhost/";

  const highBytes = () => {
    let text = "";
    for (let c = 0x80; c <= 0xff; c++) text += String.fromCharCode(c);
    return text;
  };
  const deepArrays = () => "[".repeat(DEPTH) + "]".repeat(DEPTH);
  const deepObjects = () => '{"a":'.repeat(DEPTH) + "1" + "}".repeat(DEPTH);
  const deepValue = () => {
    let value = [];
    for (let i = 0; i < DEPTH; i++) value = [value];
    return value;
  };
  // A bridge message with one field replaced by raw JSON text.
  const message = (field, raw) => {
    const fields = {
      cmd: '"plugin:webview|print"',
      callback: "1",
      error: "2",
      payload: "{}",
      options: "{}",
      __KAVRU_INVOKE_KEY__: '"' + "0".repeat(32) + '"',
    };
    fields[field] = raw;
    return "{" + Object.entries(fields).map(([k, v]) => JSON.stringify(k) + ":" + v).join(",") + "}";
  };

  function texts() {
    return [
      "not json",
      "é",
      '{"cmd":"é',
      "\ud800",
      "\udfff",
      "a\ud800b\udc00c",
      "\u0000",
      "\ufffe\uffff",
      '"\\ud800"',
      "x".repeat(20 * MB),
      "é".repeat(10 * MB),
      deepArrays(),
      deepObjects(),
      message("payload", deepArrays()),
      message("payload", deepObjects()),
      message("options", deepObjects()),
      message("cmd", '"\\ud800é"'),
      message("cmd", "42"),
      message("cmd", '"' + "p".repeat(20 * MB) + '"'),
      message("callback", '"é"'),
      message("callback", "1e400"),
      message("error", "-1"),
      message("__KAVRU_INVOKE_KEY__", '"é\\ud800"'),
      message("__KAVRU_INVOKE_KEY__", "null"),
      message("__KAVRU_INVOKE_KEY__", '"' + "k".repeat(20 * MB) + '"'),
    ];
  }

  function values() {
    return [
      42, -0, NaN, Infinity, null, undefined, true, {}, [], [1, "é", "\ud800"], new Date(0),
      { cmd: "plugin:webview|print", callback: 1, error: 2, payload: {} },
      new Uint8Array([0xff, 0xfe, 0xc0, 0x80]), deepValue(), { toString() { return "é"; } },
    ];
  }

  // Every script-message handler of `names` (and the page's `ipc` object
  // where the page scripts made one) gets every text and every value.
  function throughMessageHandlers(names) {
    const targets = [];
    if (window.ipc) targets.push(["window.ipc", window.ipc]);
    for (const name of names) {
      const handler = window.webkit && window.webkit.messageHandlers[name];
      if (!handler) throw new Error("no message handler " + name);
      targets.push([name, handler]);
    }
    const garbage = [...texts(), ...values()];
    const out = {};
    for (const [name, target] of targets) {
      out[name] = { garbage: garbage.length, sent: 0, refused: 0 };
      for (const value of garbage) {
        try {
          target.postMessage(value);
          out[name].sent++;
        } catch (e) {
          out[name].refused++;
        }
      }
    }
    return out;
  }

  // A request that gets no answer at all in this long is one the program
  // stalls on; the test names it rather than waiting for ever.
  const ANSWER_MS = 60000;

  // Once one request got no answer, the rest would only wait as long each.
  let stalled = false;

  // The status the endpoint answered with, "rejected" when the page's fetch
  // failed (a refused header, a failed load), or "no answer".
  async function attempt(url, init) {
    if (stalled) return "not sent after a stall";
    const answer = (async () => {
      try {
        const response = await fetch(url, init);
        await response.arrayBuffer();
        return response.status;
      } catch (e) {
        return "rejected";
      }
    })();
    const silence = new Promise((resolve) =>
      setTimeout(() => {
        stalled = true;
        resolve("no answer");
      }, ANSWER_MS));
    return Promise.race([answer, silence]);
  }

  async function throughEndpointHeaders() {
    const names = ["Kavru-Invoke-Key", "Kavru-Callback", "Kavru-Error", "Kavru-Channel-Id",
                   "Content-Type"];
    const garbage = [highBytes(), "", "x".repeat(60000), highBytes().repeat(480)];
    const out = [];
    for (const name of names) {
      for (const value of garbage) {
        out.push(await attempt(PRINT, { method: "POST", headers: { [name]: value }, body: "{}" }));
      }
    }
    const all = {};
    for (const name of names) all[name] = highBytes();
    out.push(await attempt(PRINT, { method: "POST", headers: all, body: "{}" }));
    return out;
  }

  // A request whose body parses reaches the invoke-key check, and one with
  // a wrong key is never answered, by design: the page must not learn why.
  // Such a request is given a few seconds and counted as "dropped"; the
  // test then finds the program's key-mismatch line for each.
  const DROPPED_MS = 5000;
  async function attemptDropped(url, init) {
    const answer = fetch(url, init).then((r) => r.status, () => "rejected");
    const quiet = new Promise((resolve) => setTimeout(() => resolve("dropped"), DROPPED_MS));
    return Promise.race([answer, quiet]);
  }

  async function throughEndpointBodies() {
    const keyed = (type) => ({
      "Content-Type": type, "Kavru-Callback": "1", "Kavru-Error": "2",
      "Kavru-Invoke-Key": "0".repeat(32),
    });
    // [content type, body, whether the body parses (and so is dropped for its key)]
    const bodies = [
      ["application/json", new Uint8Array([0xff, 0xfe, 0xc0, 0x80, 0xed, 0xa0, 0x80, 0x22]), false],
      ["text/plain", new Uint8Array([0xff, 0xfe, 0xc0, 0x80, 0xed, 0xa0, 0x80]), false],
      ["application/json", "x".repeat(30 * MB), false],
      ["application/octet-stream", new Uint8Array(30 * MB).fill(0xff), false],
      ["application/octet-stream", new Uint8Array(MB).fill(0xff), true],
      ["application/json", deepArrays(), false],
      ["application/json", deepObjects(), false],
      ["application/json", '{"a":"\ud800é"}', true],
    ];
    const out = [];
    for (const [type, body, parses] of bodies) {
      const init = { method: "POST", headers: keyed(type), body };
      out.push(parses ? await attemptDropped(PRINT, init) : await attempt(PRINT, init));
    }
    for (const method of ["GET", "PUT", "DELETE", "PATCH", "OPTIONS"]) {
      out.push(await attempt(PRINT, { method, headers: keyed("application/json") }));
    }
    return out;
  }

  async function throughEndpointPaths() {
    const paths = [
      "%FF", "%00", "%", "%zz", "a".repeat(200000), "%FF".repeat(70000),
      "plugin%3Awebview%7Cprint%00", "plugin%3A%FF%7C%FF", "plugin%3A%00%7C",
      "%2e%2e/%2e%2e/", "plugin%3Awebview%7Cprint?" + "%FF".repeat(1000), "", "|", "plugin:|",
    ];
    const out = [];
    for (const path of paths) {
      out.push(await attempt(ENDPOINT + path, { method: "POST", body: "{}" }));
    }
    return out;
  }

  // Loads `url` in a new inner frame; resolves once it loaded or failed (or
  // gave no sign within a while: some failed loads fire no event).
  function frameLoad(url) {
    return new Promise((resolve) => {
      const frame = document.createElement("iframe");
      const done = (what) => {
        frame.remove();
        resolve(what);
      };
      frame.onload = () => done("loaded");
      frame.onerror = () => done("error");
      setTimeout(() => done("no event"), 10000);
      frame.src = url;
      document.body.appendChild(frame);
    });
  }

  async function throughLocalOrigin() {
    const paths = [
      "%FF", "%00", "%", "%zz", "index.html%00", "index.html%00.js", "%2e%2e/%2e%2e/etc/passwd",
      "..%2f..%2fetc%2fpasswd", "%C0%AE%C0%AE/", "%ED%A0%80", "/etc/passwd", "//", "\\..\\",
      "a".repeat(200000), "%FF".repeat(70000), "?%FF", "#%FF", ";",
    ];
    const fetched = [];
    for (const path of paths) fetched.push(await attempt(LOCAL + path));
    const framed = await Promise.all(paths.map((path) => frameLoad(LOCAL + path)));
    return { fetched, framed };
  }

  window.hostile = {
    throughMessageHandlers,
    throughEndpointHeaders,
    throughEndpointBodies,
    throughEndpointPaths,
    throughLocalOrigin,
  };
})();
