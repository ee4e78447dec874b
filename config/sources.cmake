target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capability_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions.cpp
)
