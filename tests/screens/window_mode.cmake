# The window mode in the running game on a copy of the demo chapter: a full screen the display
# refuses at the start, from the pause menu's switch and from Alt+Enter, and the display kept
# awake in full screen.
tov_test(screens_window_mode_tests GL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_mode_test.cpp
  DEPS screen_test_support)
