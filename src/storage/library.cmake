# kestrum_storage: demoTime, the session store and the analysis catalog.
add_library(kestrum_storage STATIC
  ${CMAKE_CURRENT_LIST_DIR}/demo_time.cpp)
target_link_libraries(kestrum_storage PUBLIC kestrum_base)
