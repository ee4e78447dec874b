// A till recording sales while it is offline, as a POS page would: each sale
// is stored, and only once the store says it has it is the sale reported to
// the server (POST /storage/stored, the sale's number), as the page would
// tell the cashier. With ?action=count the page instead reports every sale
// the store holds (POST /storage/held, a JSON list of numbers).
//   store=indexeddb|localstorage   where the sales go
//   pace=<ms>                      time between one sale stored and the next
//                                  begun (default 25)
"use strict";

const params = new URLSearchParams(location.search);
const store = params.get("store") || "indexeddb";
const action = params.get("action") || "record";
const pace = Number(params.get("pace") || 25);
const state = document.getElementById("state");

function post(path, body) {
  return fetch(path, {method: "POST", body: String(body), keepalive: true});
}

// A sale about the size of a real one: a few lines and a total.
function sale(number) {
  const lines = [];
  for (let i = 0; i < 4; i++) {
    lines.push({sku: "460" + String(number * 10 + i).padStart(10, "0"), qty: 1 + i,
                price: 1250 * (i + 1)});
  }
  return {number, at: Date.now(), lines, total: lines.reduce((t, l) => t + l.qty * l.price, 0)};
}

function openDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open("till", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("sales", {keyPath: "number"});
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// Resolves once the sale's transaction has completed: the store has it.
function storeInDatabase(db, number) {
  return new Promise((resolve, reject) => {
    const transaction = db.transaction("sales", "readwrite");
    transaction.objectStore("sales").put(sale(number));
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error || new Error("aborted"));
  });
}

function heldInDatabase(db) {
  return new Promise((resolve, reject) => {
    const request = db.transaction("sales", "readonly").objectStore("sales").getAllKeys();
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

const SALE_KEY = "sale:";

function heldInLocalStorage() {
  const out = [];
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (key.startsWith(SALE_KEY)) out.push(Number(key.slice(SALE_KEY.length)));
  }
  return out.sort((a, b) => a - b);
}

function wait(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Records sales one after the other until the program is ended.
async function record() {
  const db = store === "indexeddb" ? await openDatabase() : null;
  state.textContent = "recording";
  for (let number = 1; ; number++) {
    if (db) {
      await storeInDatabase(db, number);
    } else {
      // setItem returns once the page's own copy has it: all a page can know.
      localStorage.setItem(SALE_KEY + number, JSON.stringify(sale(number)));
    }
    post("/storage/stored", number);
    await wait(pace);
  }
}

async function count() {
  const held = store === "indexeddb" ? await heldInDatabase(await openDatabase())
                                     : heldInLocalStorage();
  state.textContent = "counted " + held.length;
  await post("/storage/held", JSON.stringify(held));
}

(action === "count" ? count() : record()).catch((error) => {
  post("/storage/failed", String(error));
});
