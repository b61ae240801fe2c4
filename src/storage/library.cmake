# kestrum_storage: demoTime, the session store and the analysis catalog.
add_library(kestrum_storage STATIC
  ${CMAKE_CURRENT_LIST_DIR}/demo_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sessions_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalog_analysis.cpp)
target_link_libraries(kestrum_storage PUBLIC kestrum_base kestrum_json_io kestrum_sources kestrum_analysis)

