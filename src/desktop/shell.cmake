# kestrum_desktop: the shell's platform pieces behind portable headers.
if(WIN32)
  add_library(kestrum_desktop STATIC
    ${CMAKE_CURRENT_LIST_DIR}/error_box_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wide_text_windows.cpp)
  target_link_libraries(kestrum_desktop PUBLIC kestrum_base user32)
else()
  add_library(kestrum_desktop STATIC ${CMAKE_CURRENT_LIST_DIR}/error_box_linux.cpp)
  target_link_libraries(kestrum_desktop PUBLIC kestrum_base)
endif()
