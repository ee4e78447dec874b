(function () {
  'use strict';
  const dispatch = window.__KAVRU_EMIT_EVENT__;
  if (typeof dispatch === 'function') {
    dispatch({ event: __TEMPLATE_event__, payload: __TEMPLATE_payload__ }, __TEMPLATE_ids__);
  }
})();
