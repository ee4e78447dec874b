# The default window icon is made from the 32x32 packaging icon at build time.
set(window_icon_cpp ${PROJECT_BINARY_DIR}/generated/window_icon_data.cpp)
add_custom_command(
  OUTPUT ${window_icon_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND window_icon ${CMAKE_CURRENT_LIST_DIR}/32x32.png ${window_icon_cpp}
  DEPENDS window_icon ${CMAKE_CURRENT_LIST_DIR}/32x32.png
  COMMENT "Making the default window icon")
target_sources(kavru_core PRIVATE ${window_icon_cpp})
