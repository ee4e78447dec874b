target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/page_scripts.cpp
)
# The page scripts are real .js files compiled into the program.
set(page_script_dir ${CMAKE_CURRENT_LIST_DIR}/js)
kavru_embed(kavru::page_script_sources page_script_sources
  message_channel_shim=${page_script_dir}/message_channel_shim.js
  marker=${page_script_dir}/marker.js
  transport=${page_script_dir}/transport.js
  process_ipc_message=${page_script_dir}/process_ipc_message.js
  metadata=${page_script_dir}/metadata.js
  init=${page_script_dir}/init.js
  freeze_prototype=${page_script_dir}/freeze_prototype.js
  pattern=${page_script_dir}/pattern.js
  ipc=${page_script_dir}/ipc.js
  core=${page_script_dir}/core.js
  event=${page_script_dir}/event.js
  path=${page_script_dir}/path.js
  event_plugin=${page_script_dir}/event_plugin.js
  window_drag=${page_script_dir}/window_drag.js
  webview_print=${page_script_dir}/webview_print.js
  zoom=${page_script_dir}/zoom.js
  listen_registration=${page_script_dir}/listen_registration.js
  event_delivery=${page_script_dir}/event_delivery.js
  unlisten=${page_script_dir}/unlisten.js
  side_button_event=${page_script_dir}/side_button_event.js
  file_input_hint=${page_script_dir}/file_input_hint.js
)
