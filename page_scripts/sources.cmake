target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/page_scripts.cpp
)
