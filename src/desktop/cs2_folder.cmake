# kestrum_cs2_folder: the demo folder of the installed CS2.
if(WIN32)
  set(kestrum_cs2_folder_platform cs2_folder_windows.cpp)
else()
  set(kestrum_cs2_folder_platform cs2_folder_linux.cpp)
endif()
add_library(kestrum_cs2_folder STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cs2_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steam_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${kestrum_cs2_folder_platform})
target_link_libraries(kestrum_cs2_folder PUBLIC kestrum_base PRIVATE kestrum_sources)
