// Bridge round trip, measured inside the web view. In the program it times
// the bridge's own invoke (a dispatched and a refused command); in the floor
// window it times a bare fetch() to the echo scheme and a bare script-message
// round trip. The page loads twice: first over the custom scheme, then at
// ?phase=message, which the bench serves with a policy that blocks the custom
// scheme so that the bridge falls back to its message channel.
(function () {
  "use strict";
  var params = new URLSearchParams(location.search);
  var phase = params.get("phase") || "scheme";
  var count = parseInt(params.get("count") || "1000", 10);
  var bursts = parseInt(params.get("bursts") || "10", 10);
  var dispatched = params.get("dispatched") || "";
  var refused = params.get("refused") || "plugin:webview|print";

  function findInternals() {
    return Object.getOwnPropertyNames(window).map(function (name) {
      try { return window[name]; } catch (e) { return null; }
    }).find(function (value) {
      return value && typeof value === "object" && typeof value.invoke === "function" &&
        typeof value.transformCallback === "function";
    });
  }

  // Echo transports of the floor window.
  var pending = new Map();
  var nextId = 1;
  window.__echoReply = function (text) {
    var message = JSON.parse(text);
    var resolve = pending.get(message.callback);
    pending.delete(message.callback);
    if (resolve) resolve(message.payload);
  };
  function echoMessage() {
    return new Promise(function (resolve) {
      var id = nextId++;
      pending.set(id, resolve);
      window.webkit.messageHandlers.echo.postMessage(JSON.stringify(
        { cmd: refused, callback: id, error: id + 1, payload: {}, options: {} }));
    });
  }
  function echoFetch() {
    return fetch("echo://localhost/" + encodeURIComponent(refused),
                 { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" })
      .then(function (response) { return response.text(); });
  }

  function settle(promise) {
    return promise.then(function () { return true; }, function () { return false; });
  }

  async function sequential(call) {
    for (var w = 0; w < 50; w++) await settle(call());
    var samples = [];
    for (var i = 0; i < count; i++) {
      var started = performance.now();
      await settle(call());
      samples.push((performance.now() - started) * 1000);
    }
    return samples;
  }

  async function burst(call) {
    await Promise.all(Array.from({ length: 50 }, function () { return settle(call()); }));
    var samples = [];
    for (var b = 0; b < bursts; b++) {
      var started = performance.now();
      var calls = [];
      for (var i = 0; i < count; i++) calls.push(settle(call()));
      await Promise.all(calls);
      samples.push((performance.now() - started) * 1000 / count);
    }
    return samples;
  }

  function resolution() {
    var smallest = Infinity;
    var last = performance.now();
    for (var i = 0; i < 100000; i++) {
      var now = performance.now();
      if (now > last) { smallest = Math.min(smallest, now - last); last = now; }
    }
    return smallest * 1000;
  }

  async function run() {
    var internals = findInternals();
    var series = [];
    if (internals) {
      var invoke = function (command) {
        return function () { return internals.invoke(command, {}); };
      };
      // A first call settles the transport (in the message phase it is the
      // one whose custom-scheme POST fails and switches the page over).
      await settle(internals.invoke(refused, {}));
      var outcome = await internals.invoke(dispatched, {}).then(
        function (v) { return ["resolved", v]; }, function (e) { return ["rejected", String(e)]; });
      series.push({ name: "dispatched (" + dispatched + ")", reply: outcome, call: invoke(dispatched) });
      var refusal = await internals.invoke(refused, {}).then(
        function (v) { return ["resolved", v]; }, function (e) { return ["rejected", String(e)]; });
      series.push({ name: "refused (" + refused + ")", reply: refusal, call: invoke(refused) });
    } else if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.echo) {
      series.push({ name: "floor", reply: ["resolved", await (phase === "message" ? echoMessage() : echoFetch())],
                    call: phase === "message" ? echoMessage : echoFetch });
    }
    var results = [];
    for (var s of series) {
      results.push({ name: s.name, reply: s.reply, mode: "sequential", samples: await sequential(s.call) });
      results.push({ name: s.name, reply: s.reply, mode: "burst", samples: await burst(s.call) });
    }
    return { phase: phase, target: internals ? "kavru-pos" : "floor", timer_resolution_us: resolution(),
             results: results };
  }

  window.addEventListener("load", function () {
    run().then(function (report) { return report; }, function (error) {
      return { phase: phase, error: String(error && error.stack || error) };
    }).then(function (report) {
      document.getElementById("status").textContent = "done";
      return fetch("/beacon/result", { method: "POST", body: JSON.stringify(report) });
    }).then(function () {
      if (phase === "scheme") {
        params.set("phase", "message");
        location.search = params.toString();
      }
    });
  });
})();
