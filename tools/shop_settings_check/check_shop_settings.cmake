# Included by the top-level CMakeLists.txt when KAVRU_SHOP_SETTINGS names a
# file: builds the checker (this folder's project, from the program's own
# parser sources) and runs it on the file, so that a fault stops the
# configure step, before anything is built, with the program's own message.
#
# Reads KAVRU_SHOP_SETTINGS (an absolute path), KAVRU_RECEIPT_PRINTER and
# KAVRU_RECEIPT_WIDTH_MM.

set(kavru_checker_dir ${CMAKE_BINARY_DIR}/shop_settings_check)
# try_compile runs make with one job; its handful of sources build in a
# second on every core. Under a make that already shares its jobs (a
# configure that the build re-runs), the checker takes its share of those.
set(kavru_own_make_jobs OFF)
if(CMAKE_GENERATOR MATCHES "Makefiles" AND NOT DEFINED ENV{MAKEFLAGS})
  cmake_host_system_information(RESULT kavru_cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(ENV{MAKEFLAGS} -j${kavru_cores})
  set(kavru_own_make_jobs ON)
endif()
# A project of its own takes none of this build's compile options, so the
# checker is built plainly in the fuzzing and sanitizer builds too; with the
# same compiler, which those builds choose. Its tree is kept, so that a
# configure after the first only runs it (a changed parser source is
# rebuilt).
try_compile(kavru_checker_built PROJECT shop_settings_check
            SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
            BINARY_DIR ${kavru_checker_dir}
            TARGET shop_settings_check
            NO_CACHE
            CMAKE_FLAGS -DKAVRU_SOURCE_DIR=${PROJECT_SOURCE_DIR}
                        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
                        -DCMAKE_BUILD_TYPE=
            OUTPUT_VARIABLE kavru_checker_log)
if(kavru_own_make_jobs)
  unset(ENV{MAKEFLAGS})
endif()
if(NOT kavru_checker_built)
  # Most likely the parser came to need a library or a source that its
  # headers do not lead to.
  message(FATAL_ERROR "KAVRU_SHOP_SETTINGS: the settings checker did not build (its sources and "
                      "libraries are found in tools/shop_settings_check/CMakeLists.txt):\n"
                      "${kavru_checker_log}")
endif()

set(kavru_checker_args "${KAVRU_SHOP_SETTINGS}")
if(NOT KAVRU_RECEIPT_PRINTER STREQUAL "")
  list(APPEND kavru_checker_args "${KAVRU_RECEIPT_PRINTER}" "${KAVRU_RECEIPT_WIDTH_MM}")
endif()
execute_process(COMMAND ${kavru_checker_dir}/shop_settings_check ${kavru_checker_args}
                RESULT_VARIABLE kavru_checker_status
                OUTPUT_VARIABLE kavru_checker_fault
                ERROR_VARIABLE kavru_checker_fault
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
# The message goes out as it is, on one line (the leading space keeps CMake
# from wrapping it): whoever wrote the file can search for it whole.
if(kavru_checker_status EQUAL 3)
  message(FATAL_ERROR " KAVRU_SHOP_SETTINGS=${KAVRU_SHOP_SETTINGS} with "
                      "KAVRU_RECEIPT_PRINTER=${KAVRU_RECEIPT_PRINTER}: ${kavru_checker_fault}")
elseif(NOT kavru_checker_status EQUAL 0)
  message(FATAL_ERROR " KAVRU_SHOP_SETTINGS=${KAVRU_SHOP_SETTINGS}: ${kavru_checker_fault}")
endif()
