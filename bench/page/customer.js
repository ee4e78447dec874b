// The customer display's page: the open ticket and its total as the customer
// sees them. It starts with the lines the POS page starts with and follows
// the ticket the POS page posts on the "customer-cart" channel (product ids
// and quantities). Reports its load event to the serving bench by beacon,
// under a name of its own so that the bench can wait for both pages.
(function () {
  "use strict";
  var byId = new Map(window.POS_CATALOGUE.map(function (product) { return [product.id, product]; }));
  var money = new Intl.NumberFormat("uz-UZ");

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function render(ticket) {
    var list = document.getElementById("lines");
    list.textContent = "";
    var total = 0;
    ticket.forEach(function (line) {
      var product = byId.get(line.id);
      if (!product) return;
      var amount = product.price * line.quantity;
      total += amount;
      var item = el("li");
      item.appendChild(el("span", "", product.name));
      item.appendChild(el("span", "qty", "×" + line.quantity));
      item.appendChild(el("span", "", money.format(amount)));
      list.appendChild(item);
    });
    document.getElementById("tax").textContent = money.format(Math.round(total * 12 / 112));
    document.getElementById("total").textContent = money.format(total);
  }

  render([3, 17, 42, 99].map(function (i) {
    return { id: window.POS_CATALOGUE[i].id, quantity: 1 };
  }));
  new BroadcastChannel("customer-cart").onmessage = function (event) {
    if (Array.isArray(event.data)) render(event.data);
  };

  window.addEventListener("load", function () {
    var body = JSON.stringify({ t: performance.now(), lines: document.querySelectorAll("#lines li").length });
    if (!(navigator.sendBeacon && navigator.sendBeacon("/beacon/customer-load", body))) {
      fetch("/beacon/customer-load", { method: "POST", body: body, keepalive: true });
    }
  });
})();
