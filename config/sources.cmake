target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capability_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions.cpp
)

configure_file(${CMAKE_CURRENT_LIST_DIR}/program_version.h.in
               ${PROJECT_BINARY_DIR}/generated/program_version.h @ONLY)
