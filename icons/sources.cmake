# The window icons are made from the packaging icons at build time; the 32x32
# one first, as it is also the default icon.
set(window_icon_cpp ${PROJECT_BINARY_DIR}/generated/window_icon_data.cpp)
set(window_icon_pngs 32=${CMAKE_CURRENT_LIST_DIR}/32x32.png
                     128=${CMAKE_CURRENT_LIST_DIR}/128x128.png
                     256=${CMAKE_CURRENT_LIST_DIR}/128x128@2x.png)
add_custom_command(
  OUTPUT ${window_icon_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND window_icon ${window_icon_cpp} ${window_icon_pngs}
  DEPENDS window_icon ${CMAKE_CURRENT_LIST_DIR}/32x32.png ${CMAKE_CURRENT_LIST_DIR}/128x128.png
          ${CMAKE_CURRENT_LIST_DIR}/128x128@2x.png
  COMMENT "Making the window icons")
target_sources(kavru_core PRIVATE ${window_icon_cpp})
