// What a hostile page can do to learn the bridge's invoke key: wrap every
// function the transport could hand the key to (fetch, Headers, JSON, String,
// the message handler, Reflect and Function, instanceof checks, getters on
// Object.prototype that dictionary reads would call) and keep every string the
// wrappers are shown; and walk every object reachable from the window.
// `kavruWatch.install()` adds one more layer of wrappers.
(function () {
  const ownKeys = Reflect.ownKeys;
  const apply = Reflect.apply;
  const construct = Reflect.construct;
  const describe = Object.getOwnPropertyDescriptor;
  const define = Object.defineProperty;
  const protoOf = Object.getPrototypeOf;
  const fromCharCode = String.fromCharCode;
  const isView = ArrayBuffer.isView;
  const hasInstance = Function.prototype[Symbol.hasInstance];
  const headersForEach = Headers.prototype.forEach;
  const mapForEach = Map.prototype.forEach;
  const setForEach = Set.prototype.forEach;
  const setAdd = Set.prototype.add;
  const setHas = Set.prototype.has;
  const functionToString = Function.prototype.toString;
  const ProxyConstructor = Proxy;

  const seen = new Set();
  let recording = true;
  let busy = false;

  function keep(text) {
    if (text.length >= 20) apply(setAdd, seen, [text]);
  }

  function bytesText(view) {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    let text = '';
    for (let i = 0; i < bytes.length && i < 65536; i++) text += fromCharCode(bytes[i]);
    return text;
  }

  // Every string inside `value`, a few levels deep, read without calling
  // anything the page (or this file) has wrapped.
  function collect(value, depth, visited) {
    if (typeof value === 'string') return keep(value);
    if (typeof value === 'symbol') return value.description && keep(value.description);
    if ((typeof value !== 'object' && typeof value !== 'function') || value === null) return;
    if (depth > 5 || apply(setHas, visited, [value])) return;
    apply(setAdd, visited, [value]);
    if (typeof value === 'function') {
      try {
        keep(apply(functionToString, value, []));
      } catch (e) {}
    }
    if (value instanceof ArrayBuffer) return keep(bytesText(new Uint8Array(value)));
    if (isView(value)) return keep(bytesText(value));
    for (const forEach of [headersForEach, mapForEach, setForEach]) {
      try {
        apply(forEach, value, [(v, k) => {
          collect(k, depth + 1, visited);
          collect(v, depth + 1, visited);
        }]);
      } catch (e) {}
    }
    let keys = [];
    try {
      keys = ownKeys(value);
    } catch (e) {}
    for (const key of keys) {
      collect(key, depth + 1, visited);
      let d;
      try {
        d = describe(value, key);
      } catch (e) {}
      if (d && 'value' in d) collect(d.value, depth + 1, visited);
    }
  }

  function observe(self, args, result) {
    if (!recording || busy) return;
    busy = true;
    try {
      const visited = new Set();
      collect(self, 0, visited);
      for (let i = 0; i < args.length; i++) collect(args[i], 0, visited);
      collect(result, 0, visited);
    } finally {
      busy = false;
    }
  }

  function wrapFunction(original) {
    return new ProxyConstructor(original, {
      apply(target, self, args) {
        observe(self, args);
        const result = apply(target, self, args);
        observe(undefined, [], result);
        return result;
      },
      construct(target, args, newTarget) {
        observe(undefined, args);
        const result = construct(target, args, newTarget);
        observe(undefined, [], result);
        return result;
      },
    });
  }

  function wrapMembers(holder) {
    if (!holder) return;
    for (const key of ownKeys(holder)) {
      if (key === 'constructor' || key === 'prototype') continue;
      const d = describe(holder, key);
      if (!d || !d.configurable) continue;
      if (typeof d.value === 'function') {
        define(holder, key, { ...d, value: wrapFunction(d.value) });
      } else if (d.get) {
        define(holder, key, { ...d, get: wrapFunction(d.get), set: d.set && wrapFunction(d.set) });
      }
    }
  }

  // Members a dictionary conversion (fetch's init, its headers) or a JSON
  // serialisation would look up on an object that lacks them.
  const dictionaryMembers = ['method', 'headers', 'body', 'signal', 'mode', 'credentials', 'cache',
    'redirect', 'referrer', 'referrerPolicy', 'integrity', 'keepalive', 'priority', 'window', 'duplex',
    'toJSON', 'then'];

  function watchObjectPrototype() {
    for (const name of dictionaryMembers) {
      define(Object.prototype, name, {
        configurable: true,
        get() {
          observe(this, []);
          return undefined;
        },
        set(value) {
          define(this, name, { value, writable: true, enumerable: true, configurable: true });
        },
      });
    }
  }

  function watchInstanceChecks() {
    for (const C of [Object, Array, Map, Set, ArrayBuffer, Uint8Array, Headers, Request, Response, String]) {
      define(C, Symbol.hasInstance, {
        configurable: true,
        value(v) {
          observe(this, [v]);
          return apply(hasInstance, this, [v]);
        },
      });
    }
  }

  function install() {
    for (const name of ['fetch', 'Headers', 'Request', 'String', 'encodeURIComponent', 'encodeURI']) {
      define(window, name, { ...describe(window, name), value: wrapFunction(window[name]) });
    }
    for (const holder of [JSON, Reflect, Object, Array, Function.prototype, String.prototype,
      Array.prototype, Object.prototype, Promise.prototype, Headers.prototype, Request.prototype,
      Response.prototype, console]) {
      wrapMembers(holder);
    }
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
    if (handler) wrapMembers(protoOf(handler));
    watchObjectPrototype();
    watchInstanceChecks();
  }

  // Every string reachable from the window: own and inherited properties,
  // symbols and non-enumerable ones, getters called on the object itself.
  function reachableStrings(limit) {
    const out = new Set();
    const visited = new Set();
    const todo = [window];
    const wasRecording = recording;
    recording = false;
    const add = (text) => {
      if (text.length >= 20) apply(setAdd, out, [text]);
    };
    const take = (value) => {
      if (typeof value === 'string') add(value);
      else if (typeof value === 'symbol') value.description && add(value.description);
      else if ((typeof value === 'object' || typeof value === 'function') && value !== null &&
               !apply(setHas, visited, [value])) {
        apply(setAdd, visited, [value]);
        todo.push(value);
      }
    };
    try {
      while (todo.length && visited.size < limit) {
        const object = todo.shift();
        for (const forEach of [mapForEach, setForEach]) {
          try {
            apply(forEach, object, [(v, k) => { take(k); take(v); }]);
          } catch (e) {}
        }
        if (isView(object)) add(bytesText(object));
        let holder = object;
        for (let level = 0; holder && level < 20; level++) {
          let keys = [];
          try {
            keys = ownKeys(holder);
          } catch (e) {}
          for (const key of keys) {
            take(key);
            let d;
            try {
              d = describe(holder, key);
            } catch (e) {}
            if (!d) continue;
            if ('value' in d) {
              if (holder === object) take(d.value);
            } else if (d.get) {
              try {
                take(apply(d.get, object, []));
              } catch (e) {}
            }
          }
          try {
            holder = protoOf(holder);
          } catch (e) {
            holder = null;
          }
          take(holder);
        }
      }
    } finally {
      recording = wasRecording;
    }
    return [...out];
  }

  install();
  define(window, 'kavruWatch', {
    value: Object.freeze({
      install,
      stop() {
        recording = false;
      },
      seenStrings() {
        const out = [];
        apply(setForEach, seen, [(text) => out.push(text)]);
        return out;
      },
      reachableStrings,
    }),
  });
})();
