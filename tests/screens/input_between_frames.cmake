# Input between two frames of a slow game, on the demo chapter in the test process: typing and
# quick clicks given as the input devices' records, and one Escape press acting once.
tov_test(screens_input_between_frames_tests GL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_between_frames_test.cpp
  DEPS screen_test_support input_script)
