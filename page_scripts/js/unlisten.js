(function () {
  'use strict';
  const internals = window.__KAVRU_EVENT_PLUGIN_INTERNALS__;
  if (internals) internals.unregisterListener(__TEMPLATE_event__, __TEMPLATE_listener_id__);
})();
