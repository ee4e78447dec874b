target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capability_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_url.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_hooks.cpp
)
# Only the address's own file sees the setting, so changing it rebuilds one file.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/pos_url.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS KAVRU_POS_URL="${KAVRU_POS_URL}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/program_version.h.in
               ${PROJECT_BINARY_DIR}/generated/program_version.h @ONLY)
