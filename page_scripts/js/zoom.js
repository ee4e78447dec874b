// Zoom keys: the zoom modifier with "-", "=" / "+" and "0", and the wheel
// with Control held.
(function () {
  'use strict';
  const osName = __TEMPLATE_os_name__;
  const minimum = 0.2;
  const maximum = 10;
  const step = 0.2;
  let zoomLevel = 1;

  function applyZoom(level) {
    zoomLevel = Math.min(Math.max(level, minimum), maximum);
    window.__KAVRU_INTERNALS__.invoke('plugin:webview|set_webview_zoom', { value: zoomLevel });
  }

  window.addEventListener('keydown', (event) => {
    const modifier = osName === 'macos' ? event.metaKey : event.ctrlKey;
    if (!modifier) return;
    if (event.key === '-') {
      applyZoom(zoomLevel - step);
    } else if (event.key === '=' || event.key === '+') {
      applyZoom(zoomLevel + step);
    } else if (event.key === '0') {
      applyZoom(1);
    }
  });

  window.addEventListener(
    'wheel',
    (event) => {
      if (!event.ctrlKey) return;
      event.preventDefault();
      applyZoom(event.deltaY < 0 ? zoomLevel + step : zoomLevel - step);
    },
    { passive: false }
  );
})();
