# Portable shell logic (window registry, bridge parsing and admission, access
# control) is part of the core; the GTK/WebKit side is its own target in gtk/.
file(GLOB shell_core_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/acl/*.cpp)
target_sources(kavru_core PRIVATE ${shell_core_sources})
