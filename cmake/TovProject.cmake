# Shared build settings and helpers for every library, test and benchmark.

set(TOV_WARNINGS -Wall -Wextra)

# The gold linker (binutils'): the test programs and benchmarks each link most of the game, and
# it does that in two thirds of the processor time of the default linker.
add_link_options(-fuse-ld=gold)

if(TOV_SANITIZE)
  # Line tables only (-g1): a report's stack still names each function, file and line, and the
  # build writes a fraction of the debug information.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
  add_link_options(-fsanitize=address,undefined)
endif()

option(TOV_TSAN "Build with ThreadSanitizer (for the thread tests: ./test.sh --tsan)" OFF)
if(TOV_TSAN)
  if(TOV_SANITIZE)
    message(FATAL_ERROR "TOV_TSAN and TOV_SANITIZE are separate builds: turn one of them off")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The test binaries whose cases run threads of the game's own (the log, mounts beside readers,
# movie and minigame loaders, level preloads, the loading screen, the texture tables): their
# cases carry the label "threads", and the target thread_tests builds them all, for the
# ThreadSanitizer run (./test.sh --tsan).
set(TOV_THREAD_TESTS
  core_foundation_tests platform_tests platform_graphics_tests vfs_tests graphics_texture_tests
  flash_movie_reading_test flash_loading_test flash_render_d3d_test
  levels_base_tests levels_manager_tests levels_chain_tests screens_loading_tests app_handover_tests)

# tov_library(name SOURCES ... DEPS ...): one static library per source folder.
function(tov_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TOV_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# tov_test(name SOURCES ... DEPS ... [GL] [SERIAL] [TIMEOUT n] [COST n]): a GoogleTest executable
# whose cases are listed to CTest when the tests run. GL tests create a GL context: Mesa's own
# allocations would show up as leaks, so leak detection is off for them alone. test.sh sets the
# headless SDL drivers; tests that open SDL also set them when unset. Every test keeps its files in
# folders of its own, so they run side by side; SERIAL keeps the sound-device tests one at a time.
# COST puts a binary's long cases first in a fresh build (CTest starts the costliest first once it
# has timings of its own), so the parallel run does not end waiting on one long case.
# TIMEOUT is each case's wall-clock hang guard: fifteen times the processor time the case uses and
# a tenth more (a machine fifteen times oversubscribed gives each thread a fifteenth of a
# processor, and a busy machine's shared caches make the work itself a little slower), and above
# the guards inside it (tests/support/hang_guard.h). The default, 30 minutes, holds for cases of
# up to 109 s of processor time in the sanitizer build; longer ones set their own.
function(tov_test name)
  cmake_parse_arguments(ARG "GL;SERIAL" "TIMEOUT;COST" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TOV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Test sources are compiled a few to one unit and on the shared precompiled headers: most of a
  # test's compile is the framework's and the standard library's code, which each unit repeats.
  # (No <name>_EXPORTS definition: the compiled headers are only taken with the definitions they
  # were made with.)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON DEFINE_SYMBOL "")
  target_precompile_headers(${name} REUSE_FROM test_precompiled_headers)
  # The system answers an exhausted heap with null, so tests may ask for impossible sizes.
  # (One variable only: gtest_discover_tests cannot pass a list of them.)
  set(asan "allocator_may_return_null=1")
  if(ARG_GL)
    string(APPEND asan ":detect_leaks=0")
  endif()
  set(props ENVIRONMENT "ASAN_OPTIONS=${asan}")
  target_compile_definitions(${name} PRIVATE TOV_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}" _REENTRANT)
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(ARG_TIMEOUT)
    list(APPEND props TIMEOUT ${ARG_TIMEOUT})
  else()
    list(APPEND props TIMEOUT 1800)
  endif()
  if(ARG_COST)
    list(APPEND props COST ${ARG_COST})
  endif()
  if(name IN_LIST TOV_THREAD_TESTS)
    list(APPEND props LABELS threads)
    if(NOT TARGET thread_tests)
      add_custom_target(thread_tests)
    endif()
    add_dependencies(thread_tests ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 600
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props})
endfunction()

# tov_fuzz(name SOURCES ... DEPS ...): a libFuzzer target (clang, TOV_BUILD_FUZZ only). Its sources
# are a test's fuzz entry, built with TOV_FUZZ_MAIN so that the entry becomes libFuzzer's.
function(tov_fuzz name)
  if(NOT TOV_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_definitions(${name} PRIVATE TOV_FUZZ_MAIN)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# tov_bench(name SOURCES ... DEPS ...): a Google Benchmark executable; never run as a test.
function(tov_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TOV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  # Benchmarks run on the demo chapter and the tests' data folders, as the tests do.
  target_compile_definitions(${name} PRIVATE TOV_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()
