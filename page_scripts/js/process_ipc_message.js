  // Bytes and arrays travel as they are; everything else as JSON, with maps
  // as objects, byte buffers as arrays of numbers, and objects that know how
  // to turn themselves into a bridge value asked to do so.
  function processIpcMessage(message) {
    if (message instanceof ArrayBuffer || ArrayBuffer.isView(message) || Array.isArray(message)) {
      return { contentType: 'application/octet-stream', data: message };
    }
    const data = jsonStringify(message, (_key, value) => {
      if (value instanceof Map) {
        return Object.fromEntries(value.entries());
      }
      if (value instanceof Uint8Array) {
        return Array.from(value);
      }
      if (value instanceof ArrayBuffer) {
        return Array.from(new Uint8Array(value));
      }
      if (
        typeof value === 'object' &&
        value !== null &&
        typeof value['__KAVRU_TO_IPC_KEY__'] === 'function'
      ) {
        return value['__KAVRU_TO_IPC_KEY__']();
      }
      return value;
    });
    return { contentType: 'application/json', data };
  }
