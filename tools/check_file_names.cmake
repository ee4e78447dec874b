cmake_policy(SET CMP0057 NEW)
# Fails when one file name (without its folder and extension) names C++
# sources in two folders: a file is named after the class it holds, and two
# files of one name are two tabs, two compiler errors and two grep results
# that look alike. A header and its source in one folder are one name. Run by
# the build beside the layer check.
#
#   cmake -DSOURCE_DIR=<project> -DSTAMP=<file> -P check_file_names.cmake

# The program's own folders; tests/ and bench/ count too.
set(folders common url config local_content page_scripts printing devices shop bridge policy shell app tests
            bench tools)

set(patterns "")
foreach(folder IN LISTS folders)
  list(APPEND patterns ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
endforeach()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${patterns})

set(names "")
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME_WE)
  get_filename_component(folder ${file} DIRECTORY)
  string(MAKE_C_IDENTIFIER "${name}" key)
  if(NOT "${folder}" IN_LIST folders_of_${key})
    list(APPEND folders_of_${key} "${folder}")
  endif()
  if(NOT name IN_LIST names)
    list(APPEND names ${name})
  endif()
endforeach()

set(twice "")
list(SORT names)
foreach(name IN LISTS names)
  string(MAKE_C_IDENTIFIER "${name}" key)
  list(LENGTH folders_of_${key} count)
  if(count GREATER 1)
    list(JOIN folders_of_${key} ", " where)
    string(APPEND twice "\n  ${name}: ${where}")
  endif()
endforeach()

if(twice)
  message(FATAL_ERROR "File names in more than one folder (see HACKING.md, Layers; name each "
                      "file after the class it holds):${twice}")
endif()
file(TOUCH ${STAMP})
