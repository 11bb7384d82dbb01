/*
 * Defines the name tables that several screens share and turns a map size index into a label, then
 * into displayed text. The tables are constant arrays of string literals, so callers may keep the
 * pointers for the whole run and never free them. MapSizeText takes its label from MapSizeLabel
 * and looks it up through the shared language object, whose selected folder it changes on the way.
 */
#include "game/menus/NameTables.h"

#include "game/gui/LanguageImpl.h"

#include <algorithm>

// Narrow strings, because they complete setting names: state 3 gives "vertex_red_downtouched".
// Reordering the entries would hand a state another state's settings.
const char* const ButtonStateNames[kButtonStateNameCount] = {"up", "uptouched", "down",
                                                             "downtouched", "disabled"};

const char16_t* const PrecipitationFrequencyNames[kPrecipitationFrequencyNameCount] = {
    u"PF_VeryLow", u"PF_Low", u"PF_Mid", u"PF_High", u"PF_VeryHigh"};

const char16_t* const MapSizeNames[kMapSizeNameCount] = {
    u"MS_VerySmall", u"MS_Small", u"MS_Medium", u"MS_Large",
    u"MS_VeryLarge", u"MS_Huge",  u"MS_Giant"};

// The position is the category number, so "Animals" is 0, "Cash" 13 and "AnimalPhoto" 30.
// Inserting a name in the middle renumbers those after it; a list shorter than the count still
// compiles and leaves null pointers at the end.
const char16_t* const ObjectiveCategoryNames[kObjectiveCategoryNameCount] = {u"Animals",
                                                                             u"Pregnant",
                                                                             u"AnimalBreeds",
                                                                             u"Plants",
                                                                             u"Staff",
                                                                             u"AnimalDevices",
                                                                             u"Service",
                                                                             u"Deco",
                                                                             u"Visitors",
                                                                             u"AnimalSatisfaction",
                                                                             u"VisitorSatisfaction",
                                                                             u"StaffSatisfaction",
                                                                             u"PlantSatisfaction",
                                                                             u"Cash",
                                                                             u"Rating",
                                                                             u"Button",
                                                                             u"Key",
                                                                             u"Fence",
                                                                             u"Ground",
                                                                             u"Water",
                                                                             u"Terraform",
                                                                             u"Timeout",
                                                                             u"Selection",
                                                                             u"Train",
                                                                             u"NextLevel",
                                                                             u"Marketing",
                                                                             u"OpenObject",
                                                                             u"ProduceFood",
                                                                             u"AverageTrain",
                                                                             u"AnimalNarcotize",
                                                                             u"AnimalPhoto"};

const char16_t* MapSizeLabel(int32_t mapSizeIndex)
{
    // Limiting before the subtraction keeps the position within 0 to 6: index 3 gives "MS_Medium",
    // 0 or a negative index gives "MS_VerySmall", and 12 becomes 7 and gives "MS_Giant".
    return MapSizeNames[std::clamp(mapSizeIndex, 1, kMapSizeNameCount) - 1];
}

std::u16string MapSizeText(int32_t mapSizeIndex)
{
    // The folder has to be selected before GetText, which receives only the label. The previous
    // selection is not put back.
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"MapSize");
    return language.GetText(MapSizeLabel(mapSizeIndex));
}
