// The till's barcode field, for the scanner benchmarks. A keyboard-wedge
// scanner types a code and Enter; the page puts the product on the ticket.
//   ?scanner=plain&scans=N    the field takes typed digits as any input does
//   ?scanner=handled&scans=N  its keydown listener takes printable keys itself
//                             (preventDefault, then appends e.key to the
//                             field's value), as many POS pages do
//   ?scanner=rangetext&scans=N   the same, inserting with setRangeText()
//   ?scanner=inserttext&scans=N  the same, inserting through editing
//                             (execCommand("insertText"))
// Each mode reports the value and the page's times of each scan's first key
// and Enter (wall-clock milliseconds) in one "scans" beacon after N scans.
//   ?soak=I&batches=B&scans=S&checkouts=C&perframe=F  batch I of a long
//                             shift: S scans typed by script into the handled
//                             field, F per frame, C check-outs, a "batch"
//                             beacon, then the next batch's address (a
//                             navigation) until B are done; with
//                             &then=MODE&thenscans=N the last batch goes on
//                             to ?scanner=MODE&scans=N (a warmed-up till).
//                             Where the program's bridge lets the page
//                             listen to and emit events, every scan and
//                             check-out is also emitted to the page's own
//                             listeners: the bridge traffic of a till that
//                             tells the rest of the program what it sells.
//                             &bridgecalls=0 makes no bridge call;
//                             &fetches=N posts N requests to the server first.
(function () {
  "use strict";
  var params = new URLSearchParams(location.search);
  var field = document.getElementById("scan");
  var now = function () { return performance.timeOrigin + performance.now(); };

  // How a page-handled key reaches the field.
  var inserters = {
    handled: function (key) { field.value += key; },
    rangetext: function (key) {
      field.setRangeText(key, field.value.length, field.value.length, "end");
    },
    inserttext: function (key) { document.execCommand("insertText", false, key); }
  };

  function listen(mode, onScan) {
    var insert = inserters[mode];
    var first = null;
    field.addEventListener("keydown", function (event) {
      var time = now();
      if (event.key === "Enter") {
        event.preventDefault();
        var value = field.value;
        field.value = "";
        window.POS.scan(value);
        onScan({ value: value, first: first === null ? time : first, enter: time });
        first = null;
        return;
      }
      if (first === null) first = time;
      if (insert && event.key.length === 1) {
        event.preventDefault();
        insert(event.key);
      }
    });
  }

  function measure(mode) {
    var expected = parseInt(params.get("scans") || "20", 10);
    var scans = [];
    listen(mode, function (scan) {
      scans.push(scan);
      if (scans.length === expected) window.POS.beacon("scans", { mode: mode, scans: scans });
    });
    field.focus();
    window.addEventListener("load", function () {
      // Where to click to focus the field (the view may sit below a menu bar).
      var box = field.getBoundingClientRect();
      window.POS.beacon("ready", { x: box.left + box.width / 2, y: box.top + box.height / 2,
                                   viewHeight: window.innerHeight });
    });
  }

  function type(text) {
    for (var i = 0; i < text.length; i++) {
      var key = text[i] === "\n" ? "Enter" : text[i];
      field.dispatchEvent(new KeyboardEvent("keydown", { key: key, bubbles: true, cancelable: true }));
    }
  }

  // The page's events over the bridge: "none" without a bridge, "refused"
  // when the program's table does not let this page listen, else "traffic".
  function bridgeEvents() {
    var internals = window.__KAVRU_INTERNALS__;
    var events = { mode: "none", emitted: 0, delivered: 0, pending: [] };
    events.ready = Promise.resolve();
    if (!internals) return events;
    // &bridgecalls=0: the bridge is there, but the page calls nothing.
    if (params.get("bridgecalls") === "0") {
      events.mode = "not called";
      return events;
    }
    var onEvent = function () { events.delivered += 1; };
    events.ready = Promise.all(["ticket:scanned", "ticket:paid"].map(function (name) {
      return internals.invoke("plugin:event|listen", {
        event: name, target: { kind: "Any" }, handler: internals.transformCallback(onEvent)
      });
    })).then(function () { events.mode = "traffic"; }, function () { events.mode = "refused"; });
    events.emit = function (name, payload) {
      if (events.mode !== "traffic") return;
      events.emitted += 1;
      events.pending.push(internals.invoke("plugin:event|emit", { event: name, payload: payload }));
    };
    // Every reply, then every delivery (they follow their replies closely).
    events.settled = function () {
      return Promise.all(events.pending).then(function () {
        return new Promise(function (resolve) {
          var waited = 0;
          (function poll() {
            if (events.delivered >= events.emitted || waited >= 2000) resolve();
            else { waited += 20; setTimeout(poll, 20); }
          })();
        });
      });
    };
    return events;
  }

  function soak(batch) {
    var batches = parseInt(params.get("batches"), 10);
    var count = parseInt(params.get("scans"), 10);
    var checkouts = parseInt(params.get("checkouts"), 10);
    var every = Math.max(1, Math.floor(count / Math.max(1, checkouts)));
    var perFrame = parseInt(params.get("perframe") || "1", 10);
    var done = 0;
    var paid = 0;
    var events = bridgeEvents();
    listen("handled", function (scan) {
      if (events.emit) events.emit("ticket:scanned", { code: scan.value });
    });
    function scanOne() {
      type(String(4780000000000 + batch * count + done) + "\n");
      done += 1;
      if (done % every === 0 && paid < checkouts) {
        document.querySelector(".pay-cash").click();
        paid += 1;
        if (events.emit) events.emit("ticket:paid", { ticket: paid });
      }
    }
    function finish() {
      window.POS.beacon("batch", { batch: batch, paid: paid, bridge: events.mode,
                                   emitted: events.emitted, delivered: events.delivered });
      if (batch + 1 < batches) {
        params.set("soak", String(batch + 1));
        location.assign("?" + params.toString());
      } else if (params.has("then")) {
        location.assign("?" + new URLSearchParams({ scanner: params.get("then"),
                                                   scans: params.get("thenscans") }).toString());
      }
    }
    function next() {
      for (var i = 0; i < perFrame && done < count; i++) scanOne();
      if (done === count) {
        if (events.settled) events.settled().then(finish);
        else finish();
        return;
      }
      // A few scans per frame, so that every frame lays out and paints.
      requestAnimationFrame(next);
    }
    // &fetches=N: the page first posts N small requests of its own to the
    // page server and reads their answers, as many as the bridge calls it
    // would make, without the bridge.
    var fetches = [];
    for (var f = 0; f < parseInt(params.get("fetches") || "0", 10); f++) {
      fetches.push(fetch("/beacon/probe", {
        method: "POST", headers: { "Content-Type": "application/json", "X-Probe": String(f) },
        body: JSON.stringify({ batch: batch, fetch: f })
      }).then(function (response) { return response.text(); }));
    }
    window.addEventListener("load", function () {
      Promise.all([events.ready].concat(fetches)).then(function () { requestAnimationFrame(next); });
    });
  }

  if (params.has("scanner")) measure(params.get("scanner"));
  else if (params.has("soak")) soak(parseInt(params.get("soak"), 10));
})();
