# The scripts' pattern functions against Lua 5.1's own on a few everyday patterns.
if(TARGET script_objects)
  add_executable(script_patterns_bench ${CMAKE_CURRENT_LIST_DIR}/script_patterns_bench.cpp)
  target_compile_options(script_patterns_bench PRIVATE ${TOV_WARNINGS})
  target_link_libraries(script_patterns_bench PRIVATE script core vfs benchmark::benchmark)
endif()
