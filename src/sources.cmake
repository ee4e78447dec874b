target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/invoke_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fatal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_menu.cpp
)

# kavru_add_executable(<target> [sources...]): the program, with one of the
# given sources defining pos_url().
function(kavru_add_executable target)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/main.cpp ${ARGN})
  target_link_libraries(${target} PRIVATE kavru_shell_platform)
endfunction()

# kavru_add_program(<target> <pos-url> [extra sources...]): the program with a
# compiled-in POS address.
function(kavru_add_program target url)
  kavru_add_executable(${target} ${PROJECT_SOURCE_DIR}/src/pos_url.cpp ${ARGN})
  target_compile_definitions(${target} PRIVATE KAVRU_POS_URL="${url}")
endfunction()
