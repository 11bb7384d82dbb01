# Seconds each long test ran in a cold sanitizer Debug run on two cores (ctest -j 2). On a clean
# build folder ctest has no timings of its own yet and starts the tests in the order they were
# added; with these costs it starts the longest first, so that no long test starts last and
# keeps one core busy alone at the end. Only the order matters: update a figure when a test's
# place in the list changes, not for every second. Tests not named here cost nothing.
set(TAMBER_TEST_COSTS
    game_shell_tests=3900
    game_ai_tests=255
    game_editor_tests=183
    game_hud_tests=168
    game_graphics_tests=151
    platform_d3d9_tests=133
    game_behaviour_tests=122
    game_menus_tests=120
    game_world_bench=119
    game_panels_tests=105
    game_gui_tests=76
    game_gui_bench=61
    game_ai_bench=51
    game_graphics_bench=44
    platform_d3dx9_tests=39
    engine_dx9_tests=38
    game_environment_tests=37
    game_construction_tests=33
    game_navigation_tests=29
    game_world_tests=29
    engine_collision_bench=29
    platform_pathengine_bench=26
    engine_shaders_tests=25
    platform_d3d9_bench=22
    game_construction_bench=21)
