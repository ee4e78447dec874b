# Its own library because the URL library below the core needs its text
# decoding; nothing here sees more than the standard library.
add_library(kavru_common STATIC
  ${CMAKE_CURRENT_LIST_DIR}/http_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheme_response.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_decoding.cpp
)
target_include_directories(kavru_common PUBLIC ${PROJECT_SOURCE_DIR})
