#pragma once
// The head of a level file as the level and map selections preview it before the level is
// loaded: the map size, the climate ranges, the start money and the gene amount, read through
// the shared save-game document, which is freed again on every path. Also the lists of level
// names ("Level.ini", "free.ini") both screens read, and the texts and icons they show.
#include "game/menus/MenuGrids.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Picture;

struct LevelHead
{
    int32_t version = 0;
    int32_t mapSize = 0;
    float mintemp = -20.0f;
    float maxtemp = 60.0f;
    float minweather = 0.0f;
    float maxweather = 1.0f;
    float minwind = 0.0f;
    float maxwind = 1.0f;
    float minfog = 0.0f;
    float maxfog = 1.0f;
    int64_t startMoney = 0;
    uint32_t geneAmount = 0;
};

// Reads the head of the level file at the path into head. False, with head unchanged, when the
// file does not load, is not a level of this game ("game" is not "krv2"), has no "version", or
// has a "ground" without "numtiles" from version 4 on. With freePlay the fog is not read and
// the gene amount ("geneamount" of "objects") is. The wait cursor shows meanwhile.
bool ReadLevelHead(const std::u16string& path, LevelHead& head, bool freePlay);

// The program's folder, "\", the level folder that holds name + ".krv", "\" and the file.
std::u16string LevelFilePath(const std::u16string& levelName);
// Whether name + ".krv" opens for reading in the level folder that the index names for it.
bool LevelFileExists(const std::u16string& levelName);
// The level folder of name + ".krv" below the program's folder, wide, for the save game's load.
std::u16string LevelFolderW(const std::u16string& levelName);

// The non-empty lines of a level list file, each cut at its last "." and lower-cased byte by
// byte; a carriage return before the line end is dropped. An unreadable file gives no lines.
std::vector<std::string> ReadLevelListFile(const std::string& path);
// The program's folder, "\", the init folder that holds "Level.ini", "\" and the file name
// (free.ini lies beside Level.ini).
std::string CampaignListPath(const std::string& fileName);

// The weather category 0 (mild) to 5 (storm) of a weather value: trunc(value x 5 + 0.5), at
// most 5.
int32_t WeatherCategory(float value);

// The texts of the preview.
// A temperature as a default wide stream writes it (six significant digits: -20, 12.5).
std::u16string TemperatureText(float value);
// A range value 0..1 as a percentage: trunc(value x 100 + 0.5) as a 16-bit unsigned number.
std::u16string PercentDigits(float value);
// The level selection's start money: from a million on in tenths of a million followed by " "
// and the million word ("2.5 million"); below it the digits with "." before the last three.
std::u16string StartMoneyText(int64_t money, const std::u16string& millionWord);
// The map selection's start credits: "." before the last three and then the last seven
// characters ("2.500.000").
std::u16string StartCreditsText(int64_t credits);

// The eight weather icon tables in the order "clouds", "cloudysun", "lightrain", "lightsnow",
// "rain", "snow", "storm", "sun".
inline constexpr int32_t kWeatherIconCount = 8;
extern const char16_t* const WeatherIconNames[kWeatherIconCount];
using WeatherIconTables = std::array<WidgetGrid<Picture>, kWeatherIconCount>;
// The icon table index for a category and whether the row's temperature is 0 or below; -1 for
// a category that has no icon (below 0).
int32_t WeatherIconIndex(int32_t category, bool cold);
// Row 0, column 0 of each table shows the lowest weather, row 1, column 0 the highest; every
// other cell hides. Every cell is refreshed.
void ShowWeatherIcons(const WeatherIconTables& tables, const LevelHead& head);
// Hides every icon cell.
void HideWeatherIcons(const WeatherIconTables& tables);
// Collects the eight tables; false when one has no row or fewer than two rows in column 0.
bool CollectWeatherIcons(Layer* layer, WeatherIconTables& tables);
