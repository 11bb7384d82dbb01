# Seconds each long test ran in a cold sanitizer Debug run on two cores (ctest -j 2). On a clean
# build folder ctest has no timings of its own yet and starts the tests in the order they were
# added; with these costs it starts the longest first, so that no long test starts last and
# keeps one core busy alone at the end. Only the order matters: update a figure when a test's
# place in the list changes, not for every second. Tests not named here cost nothing.
set(TAMBER_TEST_COSTS
    game_shell_tests=3048
    game_menus_tests=191
    game_ai_tests=187
    game_hud_tests=176
    game_panels_tests=166
    game_editor_tests=158
    game_world_bench=110
    game_graphics_tests=106
    platform_d3d9_tests=85
    game_behaviour_tests=65
    game_gui_tests=64
    game_ai_bench=38
    engine_collision_bench=38
    game_gui_bench=34
    platform_d3dx9_tests=34
    game_graphics_bench=27
    engine_dx9_tests=27
    game_menus_bench=25
    game_construction_tests=24
    game_environment_tests=22
    game_world_tests=21)
