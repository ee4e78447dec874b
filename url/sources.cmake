# The URL parser and URL Pattern: general code that local content, admission
# and capture permission all use, built as a library of its own so that it
# depends on nothing but common/, libidn2 and libunistring.
add_library(kavru_url STATIC
  ${CMAKE_CURRENT_LIST_DIR}/url.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_pattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_pattern_component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_pattern_constructor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_pattern_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_pattern_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_pattern_regexp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_text.cpp
)
target_link_libraries(kavru_url PUBLIC kavru_common PRIVATE PkgConfig::IDN2 ${UNISTRING_LIBRARY})
target_include_directories(kavru_url SYSTEM PRIVATE ${UNISTRING_INCLUDE_DIR})
