target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/asset_table.cpp
)
