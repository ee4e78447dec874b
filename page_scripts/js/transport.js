// The transport: every invocation is posted to the bridge endpoint; once that
// fails in this document, it goes over the message channel instead.
(function () {
  'use strict';
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  // Kept in this closure only: no object that page script can reach holds it.
  const invokeKey = __TEMPLATE_invoke_key__;
  const internals = window.__KAVRU_INTERNALS__;
  let customProtocolIpcFailed = false;

  // This script runs at document start, before any page script, so these are
  // the platform's own functions. Everything the key passes through is taken
  // from here: a page that later wraps fetch, Headers, JSON or the message
  // handler sees calls, but never one that carries the key. The objects the
  // key is put in have no prototype, so no getter page script adds to
  // Object.prototype is ever called on them.
  const platformFetch = window.fetch.bind(window);
  const PlatformHeaders = window.Headers;
  const headersForEach = window.Headers.prototype.forEach;
  const jsonStringify = window.JSON.stringify;
  const jsonParse = window.JSON.parse;
  const reflectApply = window.Reflect.apply;
  const channelHandler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  const postToChannel = channelHandler ? channelHandler.postMessage.bind(channelHandler) : null;

__RAW_process_ipc_message_fn__

  function readReply(response) {
    const ok = response.headers.get('Kavru-Response-Status') === 'ok';
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0].trim();
    let body;
    if (contentType === 'application/json') {
      body = response.json();
    } else if (contentType === 'text/plain') {
      body = response.text();
    } else {
      body = response.arrayBuffer();
    }
    return body.then((data) => ({ ok, data }));
  }

  // The caller's headers as a prototype-free record with lower-case names, so
  // that the transport's own headers replace rather than join theirs.
  function headerRecord(callerHeaders) {
    const record = { __proto__: null };
    if (callerHeaders) {
      reflectApply(headersForEach, new PlatformHeaders(callerHeaders), [
        (value, name) => {
          record[name] = value;
        },
      ]);
    }
    return record;
  }

  function sendOverCustomProtocol(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = processIpcMessage(payload);
    const headers = headerRecord(options && options.headers);
    headers['content-type'] = contentType;
    headers['kavru-callback'] = String(callback);
    headers['kavru-error'] = String(error);
    headers['kavru-invoke-key'] = invokeKey;
    platformFetch(internals.convertFileSrc(cmd, 'ipc'), { __proto__: null, method: 'POST', body: data, headers })
      .then(readReply)
      .then(
        (reply) => {
          internals.runCallback(reply.ok ? callback : error, reply.data);
        },
        (failure) => {
          console.warn(
            'Kavru: the ipc custom protocol failed (' + failure + '); using the message interface instead'
          );
          customProtocolIpcFailed = true;
          sendOverMessageChannel(message);
        }
      );
  }

  // The message is turned into plain data first, where page code (toJSON,
  // own conversions) may run; the key joins it only afterwards.
  function sendOverMessageChannel(message) {
    const { cmd, callback, error, payload, options } = message;
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
    });
    const envelope = { __proto__: null, ...jsonParse(data), __KAVRU_INVOKE_KEY__: invokeKey };
    postToChannel(jsonStringify(envelope));
  }

  function sendIpcMessage(message) {
    if (customProtocolIpcFailed) {
      sendOverMessageChannel(message);
    } else {
      sendOverCustomProtocol(message);
    }
  }

  // Shown to command code that reads channels through the bridge; not used
  // by the transport itself on this platform.
  void osName;
  void fetchChannelDataCommand;

  Object.defineProperty(internals, 'postMessage', { value: sendIpcMessage });
})();
