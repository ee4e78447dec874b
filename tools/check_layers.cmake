cmake_policy(SET CMP0057 NEW)
# Fails when a file includes a header of a layer above its own, or of a layer
# beside it that it does not build on. Run by the build (target
# check_layers), so that a wrong-way include stops the build even where the
# linker would not notice it (a header-only use).
#
#   cmake -DSOURCE_DIR=<project> -DSTAMP=<file> -P check_layers.cmake

# Each layer and the layers it may include, itself first. The longest folder
# that a path starts with is the layer it belongs to.
set(layers common url config local_content page_scripts printing devices shop bridge policy shell shell/gtk app)
set(uses_common common)
set(uses_url url common)
set(uses_config config common)
set(uses_local_content local_content config url common)
set(uses_page_scripts page_scripts common)
set(uses_printing printing common)
set(uses_devices devices common)
set(uses_shop shop devices printing common)
set(uses_bridge bridge shop devices page_scripts printing config url common)
set(uses_policy policy url common)
set(uses_shell shell bridge policy local_content page_scripts shop devices printing config url common)
set(uses_shell/gtk shell/gtk shell bridge policy local_content page_scripts shop devices printing config url common)
set(uses_app app shell/gtk shell bridge policy local_content page_scripts shop devices printing config url common)

function(layer_of path out)
  set(found "")
  foreach(layer IN LISTS layers)
    if(path MATCHES "^${layer}/")
      string(LENGTH "${layer}" length)
      string(LENGTH "${found}" found_length)
      if(length GREATER found_length)
        set(found ${layer})
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(wrong "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(file IN LISTS files)
    layer_of(${file} own)
    if(NOT own STREQUAL layer)
      continue()  # a deeper layer's file, checked under its own layer
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      layer_of(${header} target)
      if(target STREQUAL "")
        continue()  # not a layer's header (tests, generated files)
      endif()
      if(NOT target IN_LIST uses_${layer})
        string(APPEND wrong "\n  ${file}: ${header} (${layer} may use: ${uses_${layer}})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Includes that run the wrong way between layers (see HACKING.md, Layers):${wrong}")
endif()
file(TOUCH ${STAMP})
