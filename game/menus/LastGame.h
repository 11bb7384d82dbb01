#pragma once
// The last-game file "last.lst": the game the player left last, an ordinary save game under a
// fixed name in the first save folder below the program's folder (whatever the current
// folder). Leaving a game for the main menu or quitting writes it; the main menu's continue
// button is enabled while it exists and loads it.
#include <string>
#include <string_view>

inline constexpr char kLastGameFile[] = "last.lst";
inline constexpr char16_t kLastGameFileW[] = u"last.lst";

// The program's folder, "\" and the first save folder (the definition file's first `savepath`
// value, "save" without the key).
std::string LastGameFolder();
std::u16string LastGameFolderW();

// Whether "last.lst" opens for reading in that folder (8-bit and wide paths).
bool LastGameExists();
bool LastGameExistsW();

// Writes the running game as "last.lst" through the save game. When that fails the save-error
// box ("SaveError" of the language folder "Error" under the caption "Warning", OK only) tells
// the player. Returns the save's result.
bool WriteLastGame();

// Loads "last.lst" through the save game; false when it is missing or does not load.
bool ReadLastGame();

// The warning box about a file: the text of the label of the language folder "Error" with its
// "#" replaced by the file name, under the caption "Warning", OK only.
void ShowFileErrorBox(std::u16string_view label, std::u16string_view fileName);
