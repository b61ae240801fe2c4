# kestrum_json_io: the product's JSON writer and reader, the record bindings,
# points in time, and the JSON file helpers (writeJSON / readJSON).
add_library(kestrum_json_io STATIC
  ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records_json.cpp)
if(WIN32)
  target_sources(kestrum_json_io PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/local_offset_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/private_file_windows.cpp)
else()
  target_sources(kestrum_json_io PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/local_offset_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/private_file_linux.cpp)
endif()
target_link_libraries(kestrum_json_io PUBLIC kestrum_base PRIVATE kestrum_json)
