target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/invoke_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fatal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_menu.cpp
)

# Scripts the window runs in its pages; values reach them as JSON arguments.
kavru_embed(kavru::window_scripts window_scripts
  side_button_event_script=${PROJECT_SOURCE_DIR}/shell/gtk/side_button_event.js
  file_input_hint_script=${PROJECT_SOURCE_DIR}/shell/gtk/file_input_hint.js)

# kavru_add_executable(<target> <main source> [sources...]): the program, started
# by the given main (the shipped one, or a test program's that installs its
# hooks first).
function(kavru_add_executable target main_source)
  add_executable(${target} ${main_source} ${PROJECT_SOURCE_DIR}/src/program.cpp ${ARGN})
  target_link_libraries(${target} PRIVATE kavru_shell_platform)
endfunction()
