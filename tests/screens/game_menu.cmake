# The pause menu on copies of the demo chapter: over a running level of a test kind (Escape, the
# panel's button, continue, quit, restart, the return to the main menu) and as the main menu's
# options, its sliders, knobs and full-screen switch, and its movie's missing parts; the task
# notice of a game left from it, resumed (also after another profile's game left unfinished) or
# followed by a new profile's game.
tov_test(screens_game_menu_tests GL
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game_menu_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/game_menu_play_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/task_notice_games_test.cpp
  DEPS screen_test_support)
