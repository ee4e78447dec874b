target_sources(kavru_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/allowed_origin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brotli_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_policy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serve_local_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_address.cpp
)

# The asset table is made from every file of the local pages folder when the
# program is built; a changed, added or removed file makes it again.
set(kavru_pages_dir ${PROJECT_SOURCE_DIR}/dist)
file(GLOB_RECURSE kavru_pages RELATIVE ${kavru_pages_dir} CONFIGURE_DEPENDS ${kavru_pages_dir}/*)
list(SORT kavru_pages)
list(TRANSFORM kavru_pages PREPEND ${kavru_pages_dir}/ OUTPUT_VARIABLE kavru_page_paths)
set(kavru_asset_table_cpp ${PROJECT_BINARY_DIR}/generated/asset_table_data.cpp)
add_custom_command(
  OUTPUT ${kavru_asset_table_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND gen_assets ${kavru_asset_table_cpp} ${kavru_pages_dir} ${kavru_pages}
  DEPENDS gen_assets ${kavru_page_paths}
  COMMENT "Making the asset table of the local pages")
target_sources(kavru_core PRIVATE ${kavru_asset_table_cpp})
