#pragma once
// Shared set-up of the game-object tests: every test runs in a scratch working folder holding
// "Logging/" and "init\distance.ini", with message boxes headless (their texts are recorded),
// and the variant names and need tables filled as the start-up fills them.
#include <string>
#include <string_view>

namespace worldtest
{
// The scratch working folder (absolute, no trailing slash).
const std::string& WorkFolder();
// The fixture tree of the data tests (holds "init" and "init2").
std::string FixtureFolder();
// Points DATA() at a fresh store over the fixture's "init" directory and runs Init.
void UseFixtureStore();
// The same over the world's own fixture (game/world/tests/fixtures): settings items "world",
// "groundsurfacemanager", "watersimulation", "watersimulationintegrator" and a few objects.
void UseWorldStore();
// How many message boxes shown since the last ClearBoxes hold the text.
int CountBoxes(std::string_view text);
void ClearBoxes();
// The text of one log file of "Logging/" ("" when missing).
std::string LogText(const std::string& file);
} // namespace worldtest
