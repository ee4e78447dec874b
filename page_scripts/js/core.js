(function () {
  const internals = window.__KAVRU_INTERNALS__;
  const callbacks = new Map();

  // Ids are drawn from the page's cryptographic random source a batch at a
  // time: each invocation needs two, and one draw per id cost a typed array
  // and a call into the random source each.
  const idPool = new Uint32Array(256);
  let idsLeft = 0;
  function uid() {
    if (idsLeft === 0) {
      window.crypto.getRandomValues(idPool);
      idsLeft = idPool.length;
    }
    idsLeft -= 1;
    return idPool[idsLeft];
  }

  function transformCallback(callback, once) {
    const id = uid();
    callbacks.set(id, function (data) {
      if (once) unregisterCallback(id);
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(
        'Kavru: no callback with id ' + id + '. This can happen when the page was reloaded ' +
          'while the native side was still working on an asynchronous operation.'
      );
    }
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    return protocol + '://localhost/' + encodeURIComponent(filePath);
  }

  const ipcQueue = [];
  let waitingForIpc = false;
  function waitForIpc() {
    if ('ipc' in internals) {
      for (const action of ipcQueue.splice(0)) action();
    } else {
      setTimeout(waitForIpc, 50);
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise(function (resolve, reject) {
      const callback = transformCallback(function (result) {
        resolve(result);
        callbacks.delete(error);
      }, true);
      const error = transformCallback(function (failure) {
        reject(failure);
        callbacks.delete(callback);
      }, true);
      const action = function () {
        internals.ipc({ cmd, callback, error, payload, options });
      };
      if ('ipc' in internals) {
        action();
      } else {
        ipcQueue.push(action);
        if (!waitingForIpc) {
          waitingForIpc = true;
          waitForIpc();
        }
      }
    });
  }

  Object.defineProperty(internals, 'convertFileSrc', { value: convertFileSrc });
  Object.defineProperty(internals, 'transformCallback', { value: transformCallback });
  Object.defineProperty(internals, 'unregisterCallback', { value: unregisterCallback });
  Object.defineProperty(internals, 'runCallback', { value: runCallback });
  Object.defineProperty(internals, 'callbacks', { value: callbacks });
  Object.defineProperty(internals, 'invoke', { value: invoke });
})();
