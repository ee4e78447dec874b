// First screen of a point-of-sale web application: category list, product
// tiles rendered from the catalogue, the open ticket and a keypad. Reports its
// DOMContentLoaded and load events (with the engine's Navigation Timing) and
// the first frame after load to the serving bench by beacon.
(function () {
  "use strict";
  var catalogue = window.POS_CATALOGUE;
  var categories = window.POS_CATEGORIES;
  var ticket = [];
  var entry = "";
  var money = new Intl.NumberFormat("uz-UZ");

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function renderCategories(active) {
    var nav = document.getElementById("categories");
    nav.textContent = "";
    ["Hammasi"].concat(categories).forEach(function (name, index) {
      var button = el("button", index - 1 === active ? "active" : "", name);
      button.addEventListener("click", function () { renderCategories(index - 1); renderTiles(index - 1, ""); });
      nav.appendChild(button);
    });
  }

  function renderTiles(category, filter) {
    var tiles = document.getElementById("tiles");
    var fragment = document.createDocumentFragment();
    var needle = filter.toLowerCase();
    catalogue.forEach(function (product) {
      if (category >= 0 && product.category !== category) return;
      if (needle && product.name.toLowerCase().indexOf(needle) < 0 && product.sku.indexOf(needle) < 0) return;
      var tile = el("div", product.stock ? "tile" : "tile out");
      var swatch = el("span", "swatch");
      swatch.style.background = product.color;
      tile.appendChild(swatch);
      tile.appendChild(el("div", "name", product.name));
      tile.appendChild(el("div", "price", money.format(product.price)));
      tile.appendChild(el("div", "stock", product.stock + " " + product.unit));
      tile.addEventListener("click", function () { addToTicket(product); });
      fragment.appendChild(tile);
    });
    tiles.textContent = "";
    tiles.appendChild(fragment);
  }

  function addToTicket(product) {
    var quantity = entry ? Math.max(1, parseInt(entry, 10)) : 1;
    var line = ticket.find(function (l) { return l.product === product; });
    if (line) line.quantity += quantity; else ticket.push({ product: product, quantity: quantity });
    entry = "";
    renderTicket();
  }

  function renderTicket() {
    var list = document.getElementById("ticket-lines");
    list.textContent = "";
    var subtotal = 0;
    ticket.forEach(function (line) {
      var amount = line.product.price * line.quantity;
      subtotal += amount;
      var item = el("li");
      item.appendChild(el("span", "", line.product.name));
      item.appendChild(el("span", "qty", "×" + line.quantity));
      item.appendChild(el("span", "", money.format(amount)));
      list.appendChild(item);
    });
    var tax = Math.round(subtotal * 12 / 112);
    document.getElementById("subtotal").textContent = money.format(subtotal - tax);
    document.getElementById("tax").textContent = money.format(tax);
    document.getElementById("total").textContent = money.format(subtotal);
    document.getElementById("ticket-count").textContent = ticket.length + " ta";
    document.getElementById("display").textContent = entry || "0";
  }

  // Paying closes the ticket: the next customer starts with an empty one.
  function checkout() {
    ticket = [];
    entry = "";
    renderTicket();
  }

  // A scanned barcode puts its product on the ticket. The catalogue's own
  // codes are short, so a 13-digit code picks a product by its last digits.
  function scan(code) {
    addToTicket(catalogue[parseInt(code.slice(-6), 10) % catalogue.length]);
  }

  function renderKeypad() {
    var keypad = document.getElementById("keypad");
    ["7", "8", "9", "C", "4", "5", "6", "×", "1", "2", "3", "−", "0", "00", ",", "OK"].forEach(function (key) {
      var button = el("button", /[0-9,]/.test(key) ? "" : "op", key);
      button.addEventListener("click", function () {
        if (key === "C") entry = "";
        else if (/^[0-9]+$/.test(key)) entry = (entry + key).slice(0, 9);
        document.getElementById("display").textContent = entry || "0";
      });
      keypad.appendChild(button);
    });
  }

  function tick() {
    document.getElementById("clock").textContent = new Date().toLocaleTimeString("uz-UZ");
  }

  function send(name, value) {
    var body = JSON.stringify(value);
    if (!(navigator.sendBeacon && navigator.sendBeacon("/beacon/" + name, body))) {
      fetch("/beacon/" + name, { method: "POST", body: body, keepalive: true });
    }
  }

  function beacon(name) {
    send(name, { t: performance.now(), tiles: document.querySelectorAll(".tile").length });
  }

  // The engine's own milestones of this load (Navigation Timing), in
  // milliseconds since the time origin, which is wall-clock milliseconds:
  // the bench puts them on its own clock next to its server's times.
  function milestones() {
    var entry = performance.getEntriesByType("navigation")[0];
    var found = { timeOrigin: performance.timeOrigin };
    if (!entry) return found;
    ["fetchStart", "requestStart", "responseStart", "responseEnd", "domInteractive",
      "domContentLoadedEventStart", "domContentLoadedEventEnd", "loadEventStart"].forEach(function (name) {
      found[name] = entry[name];
    });
    return found;
  }

  renderCategories(-1);
  renderTiles(-1, "");
  renderKeypad();
  // A few lines already on the ticket, as after scanning.
  [3, 17, 42, 99].forEach(function (i) { addToTicket(catalogue[i]); });
  tick();
  setInterval(tick, 1000);
  document.getElementById("search").addEventListener("input", function (event) {
    renderTiles(-1, event.target.value);
  });
  document.querySelectorAll(".pay button").forEach(function (button) {
    button.addEventListener("click", checkout);
  });
  window.POS = { scan: scan, checkout: checkout, beacon: send };

  document.addEventListener("DOMContentLoaded", function () {
    send("dom-content-loaded", { t: performance.now() });
  });
  window.addEventListener("load", function () {
    send("load", { t: performance.now(), tiles: document.querySelectorAll(".tile").length,
      milestones: milestones() });
    requestAnimationFrame(function () { requestAnimationFrame(function () { beacon("frame"); }); });
  });
})();
