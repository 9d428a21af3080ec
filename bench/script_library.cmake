# The library functions the game meters, in its state and in a plain Lua 5.1 state; its own main.
if(TARGET script)
  add_executable(script_library_bench ${CMAKE_CURRENT_LIST_DIR}/script_library_bench.cpp)
  target_compile_options(script_library_bench PRIVATE ${TOV_WARNINGS})
  target_link_libraries(script_library_bench PRIVATE script core vfs benchmark::benchmark)
endif()
