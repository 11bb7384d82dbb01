# Seconds each long test ran in a cold sanitizer Debug run on two cores (ctest -j 2). On a clean
# build folder ctest has no timings of its own yet and starts the tests in the order they were
# added; with these costs it starts the longest first, so that no long test starts last and
# keeps one core busy alone at the end. Only the order matters: update a figure when a test's
# place in the list changes, not for every second. Tests not named here cost nothing.
set(TAMBER_TEST_COSTS
    game_shell_tests=3048
    game_graphics_tests=66
    platform_d3d9_tests=66
    game_ai_tests=50
    game_menus_tests=45
    game_editor_tests=38
    game_hud_tests=35
    game_panels_tests=31
    platform_d3dx9_tests=27
    game_gui_tests=23
    game_behaviour_tests=21
    game_environment_tests=20
    engine_dx9_tests=17
    game_ai_bench=13
    game_gui_bench=12
    engine_shaders_tests=12
    game_data_tests=10
    game_graphics_bench=10
    engine_collision_bench=9
    game_construction_tests=8
    game_world_bench=7
    game_world_tests=7
    platform_d3d9_bench=4)
