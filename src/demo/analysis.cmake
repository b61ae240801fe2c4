# kestrum_analysis: analyzeDemo, round tracking and the moment rules.
add_library(kestrum_analysis STATIC
  ${CMAKE_CURRENT_LIST_DIR}/analysis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analyze_demo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finish_demo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kill_tracking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/match_tracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moment_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/participant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/round_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/team_buy.cpp)
target_link_libraries(kestrum_analysis PUBLIC dem kestrum_base)

