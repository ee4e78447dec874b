target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/http_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheme_response.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_decoding.cpp
)
