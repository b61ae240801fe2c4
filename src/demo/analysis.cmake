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

# The benchmark of the analysis against a bare parse (bench/analysis/run.sh).
if(KESTRUM_TOOLS AND NOT WIN32)
  add_executable(analysis_bench ${PROJECT_SOURCE_DIR}/bench/analysis/analysis_bench.cpp)
  target_link_libraries(analysis_bench PRIVATE kestrum_analysis)
  set_target_properties(analysis_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
