#pragma once
// Constant name tables and texts that the screens and the systems around them share. A table's
// position is a number the game stores or computes (a button state, a precipitation frequency,
// a map size index, an objective category). The wide tables hold language-table labels, shown
// only through the language tables.
#include <cstdint>
#include <string>

inline constexpr int32_t kButtonStateNameCount = 5;
// "up", "uptouched", "down", "downtouched", "disabled": the per-state setting names of buttons
// and scroll bars ("vertex_red_" + a state name).
extern const char* const ButtonStateNames[kButtonStateNameCount];

inline constexpr int32_t kPrecipitationFrequencyNameCount = 5;
// Labels of the language folder "EPrecipitationFrequency", by precipitation frequency value.
extern const char16_t* const PrecipitationFrequencyNames[kPrecipitationFrequencyNameCount];

inline constexpr int32_t kMapSizeNameCount = 7;
// Labels of the language folder "MapSize"; entry i is map size index i + 1 (1 to 7).
extern const char16_t* const MapSizeNames[kMapSizeNameCount];

inline constexpr int32_t kObjectiveCategoryNameCount = 31;
// The objective categories, by category number ("Animals" to "AnimalPhoto").
extern const char16_t* const ObjectiveCategoryNames[kObjectiveCategoryNameCount];

// The texture folder of the build-option icons, followed by an object folder name.
inline constexpr char BuildOptionsIconFolder[] = "menu/buildoptions/";
// The folder of the option presets and their extension.
inline constexpr char OptionsPresetFolder[] = "init\\config";
inline constexpr char OptionsPresetExtension[] = "cfg";
// The pie menu's key of an action: this prefix followed by the action's name.
inline constexpr char PieMenuItemPath[] = "piemenulayer>PieMenu>";

// The label of a level's map size index, the index first limited to 1..7.
const char16_t* MapSizeLabel(int32_t mapSizeIndex);
// Its text: the label looked up in the language folder "MapSize" (the label itself when the
// folder has no text for it).
std::u16string MapSizeText(int32_t mapSizeIndex);
