// The transport: every invocation is posted to the bridge endpoint; once that
// fails in this document, it goes over the message channel instead.
(function () {
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  // Kept in this closure only: no object that page script can reach holds it.
  const invokeKey = __TEMPLATE_invoke_key__;
  const internals = window.__KAVRU_INTERNALS__;
  let customProtocolIpcFailed = false;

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

  function sendOverCustomProtocol(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = processIpcMessage(payload);
    const headers = new Headers((options && options.headers) || {});
    headers.set('Content-Type', contentType);
    headers.set('Kavru-Callback', String(callback));
    headers.set('Kavru-Error', String(error));
    headers.set('Kavru-Invoke-Key', invokeKey);
    window
      .fetch(internals.convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers })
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

  function sendOverMessageChannel(message) {
    const { cmd, callback, error, payload, options } = message;
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
      __KAVRU_INVOKE_KEY__: invokeKey,
    });
    window.ipc.postMessage(data);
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
