# kestrum_sources: the demo files of a folder and their identifiers, with the
# lexical path rules and letter-case tables they rest on.
include(${CMAKE_CURRENT_LIST_DIR}/unicode_tables.cmake)
kestrum_generate_case_tables(${CMAKE_CURRENT_BINARY_DIR}/generated/unicode_case_tables.inc)

if(WIN32)
  set(kestrum_file_status_source file_status_windows.cpp)
else()
  set(kestrum_file_status_source file_status_linux.cpp)
endif()

add_library(kestrum_sources STATIC
  sources.cpp
  path_rules.cpp
  unicode_case.cpp
  ${kestrum_file_status_source})
target_include_directories(kestrum_sources PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(kestrum_sources PUBLIC kestrum_base PRIVATE kestrum_sodium)
