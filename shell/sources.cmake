# Portable shell logic (window registry, bridge parsing and admission) is part
# of the core; the GTK/WebKit side is its own target in gtk/.
target_sources(kavru_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_registry.cpp)
