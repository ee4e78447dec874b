// The staff diagnostics page: asks the program for its report and shows it.
// The program takes the till back to the POS page by itself when the page's
// time is up; the button goes back sooner.
(function () {
  'use strict';

  const words = {
    language: { escpos: 'ESC/POS', zpl: 'ZPL (yorliq printeri)', driver: 'CUPS drayveri' },
    kind: { scale: 'Tarozi', 'pole-display': 'Xaridor displeyi', scanner: 'Skaner', device: 'Qurilma' },
    online: { online: 'ulangan', offline: 'ulanmagan', unknown: "noma'lum" },
    paper: { ok: 'bor', near_end: 'tugayapti', out: 'tugagan', unknown: "noma'lum" },
    cover: { closed: 'yopiq', open: 'ochiq', unknown: "noma'lum" },
    drawer: { closed: 'yopiq', open: 'ochiq', unknown: "noma'lum" },
  };

  const byId = (id) => document.getElementById(id);

  function cell(text, className) {
    const td = document.createElement('td');
    td.textContent = text;
    if (className) td.className = className;
    return td;
  }

  function row(target, cells) {
    const tr = document.createElement('tr');
    for (const td of cells) tr.appendChild(td);
    byId(target).appendChild(tr);
  }

  function word(table, value) {
    return Object.prototype.hasOwnProperty.call(table, value) ? table[value] : String(value);
  }

  // What a support person looks for first: whether the printer can print,
  // and if not, why.
  function printerState(printer) {
    if (!printer.asked) return ["So'ralmaydi: yorliq printeri holatini aytmaydi", null];
    if (printer.status_error !== null) return ["So'rab bo'lmadi: " + printer.status_error, 'bad'];
    const status = printer.status;
    const details =
      'aloqa: ' + word(words.online, status.online) +
      ", qog'oz: " + word(words.paper, status.paper) +
      ', qopqoq: ' + word(words.cover, status.cover) +
      ', pul qutisi: ' + word(words.drawer, status.drawer);
    if (status.paper === 'out') return ["Qog'oz tugagan (" + details + ')', 'bad'];
    if (status.cover === 'open') return ["Qopqog'i ochiq (" + details + ')', 'bad'];
    if (status.online === 'offline') return ['Ulanmagan (' + details + ')', 'bad'];
    if (status.online === 'online') return ['Tayyor (' + details + ')', 'good'];
    return ["Holati noma'lum (" + details + ')', null];
  }

  function deviceState(device) {
    if (!device.present) {
      return ['Uzilgan' + (device.last_error ? ': ' + device.last_error : ''), 'bad'];
    }
    let text = 'Ulangan';
    if (device.answering === true) text += ', javob beradi';
    if (device.answering === false) text += ', javob bermadi';
    if (device.last_error) text += '; oxirgi xato: ' + device.last_error;
    return [text, device.answering === false ? 'bad' : 'good'];
  }

  function settingsText(settings) {
    return Object.keys(settings)
      .map((key) => key + '=' + settings[key])
      .join(', ');
  }

  function show(report) {
    byId('till').textContent = report.till === null ? "Nomi yo'q" : report.till;
    byId('version').textContent = report.version;
    byId('source').textContent =
      report.settings_source === 'compiled in' ? 'Dasturga kiritilgan' : 'Fayl: ' + report.settings_source;
    for (const printer of report.printers) {
      const [state, className] = printerState(printer);
      row('printers', [
        cell(printer.name),
        cell(word(words.language, printer.language)),
        cell(printer.address),
        cell('width-mm=' + printer.width_mm),
        cell(state, className),
      ]);
    }
    if (report.printers.length === 0) row('printers', [cell("Printer yo'q")]);
    for (const device of report.devices) {
      const [state, className] = deviceState(device);
      row('devices', [
        cell(device.name),
        cell(word(words.kind, device.kind)),
        cell(device.address),
        cell(settingsText(device.settings)),
        cell(state, className),
      ]);
    }
    if (report.devices.length === 0) row('devices', [cell("Qurilma yo'q")]);
    for (const error of report.errors) {
      row('errors', [cell(new Date(error.unix_ms).toLocaleTimeString('uz')), cell(error.event), cell(error.message)]);
    }
    if (report.errors.length === 0) row('errors', [cell("Bu ishga tushishdan beri xato yo'q")]);
  }

  // Counts down to the program's own return, so staff know the page goes.
  function countDown(stayMs) {
    const until = Date.now() + stayMs;
    const tick = () => {
      const left = Math.max(0, Math.ceil((until - Date.now()) / 1000));
      byId('countdown').textContent = left + ' soniyadan keyin kassaga qaytadi';
      if (left > 0) setTimeout(tick, 1000);
    };
    tick();
  }

  let returnTo = null;
  byId('back').addEventListener('click', () => {
    if (returnTo) location.replace(returnTo);
    else history.back();
  });

  window.__KAVRU_INTERNALS__
    .invoke('plugin:diagnostics|report')
    .then(
      (report) => {
        returnTo = report.return_to;
        show(report);
        countDown(report.stay_ms);
      },
      (failure) => {
        const shown = byId('failure');
        shown.textContent = "Ma'lumot olinmadi: " + failure;
        shown.hidden = false;
      }
    )
    .finally(() => byId('report').setAttribute('aria-busy', 'false'));
})();
