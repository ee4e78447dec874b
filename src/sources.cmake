target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/invoke_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fatal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_menu.cpp
)

# kavru_add_executable(<target> <main source> [sources...]): the program, started
# by the given main (the shipped one, or a test program's that installs its
# hooks first).
function(kavru_add_executable target main_source)
  add_executable(${target} ${main_source} ${PROJECT_SOURCE_DIR}/src/program.cpp ${ARGN})
  target_link_libraries(${target} PRIVATE kavru_shell_platform)
endfunction()
