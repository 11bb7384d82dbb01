/*
 * Finds level files, reads the few values needed to present a level and turns them into texts and
 * weather icons. A level name becomes a path through the level file index, and ReadLevelHead opens
 * that path in the save game's shared document and fills a LevelHead. The text functions format
 * single values from it. CollectWeatherIcons gathers the pictures that ShowWeatherIcons and
 * HideWeatherIcons then switch.
 */
#include "game/menus/LevelHead.h"

#include "game/data/Conversions.h"
#include "game/data/FileNameIndex.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/gui/Picture.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/LoadSaveImpl.h"

#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

const char16_t* const WeatherIconNames[kWeatherIconCount] = {
    u"clouds", u"cloudysun", u"lightrain", u"lightsnow", u"rain", u"snow", u"storm", u"sun"};

namespace
{
// Indexes WeatherIconNames and the icon tables, so the order here must stay the same as in that
// array.
enum WeatherIcon
{
    Clouds,
    CloudySun,
    LightRain,
    LightSnow,
    Rain,
    Snow,
    Storm,
    Sun,
};

void SetCursor(int32_t kind)
{
    CURSORSYSTEM().SetCursor(kind, 0);
}

std::u16string HeadDigits(const std::string& text)
{
    return NarrowToWide(text);
}

// Reads the head from the open document; false at the first missing must-have value.
bool ReadHead(XmlDocument& document, LevelHead& head, bool freePlay)
{
    XmlNode* root = &document.GetRoot();
    std::string game;
    // A file without this marker is rejected before anything else is read.
    if (!document.ReadValue("game", game, root) || game != "krv2")
        return false;
    if (!document.ReadValue("version", head.version, root))
        return false;
    head.mapSize = 0;
    // The tile count is required only when there is a ground node and the version is above 3;
    // otherwise the map size stays 0 and the read goes on.
    if (XmlNode* ground = document.FindChild("ground", root); ground && head.version > 3)
        if (!document.ReadValue("numtiles", head.mapSize, ground))
            return false;
    // The head passed in may still hold another level's values, so the ranges are reset first. The
    // weather reads below are unchecked: a missing value does not fail the head. In free play the
    // fog range keeps these defaults.
    const LevelHead defaults;
    head.mintemp = defaults.mintemp;
    head.maxtemp = defaults.maxtemp;
    head.minweather = defaults.minweather;
    head.maxweather = defaults.maxweather;
    head.minwind = defaults.minwind;
    head.maxwind = defaults.maxwind;
    head.minfog = defaults.minfog;
    head.maxfog = defaults.maxfog;
    if (XmlNode* options = document.FindChild("weatheroptions", root))
    {
        document.ReadValue("mintemp", head.mintemp, options);
        document.ReadValue("maxtemp", head.maxtemp, options);
        document.ReadValue("minweather", head.minweather, options);
        document.ReadValue("maxweather", head.maxweather, options);
        document.ReadValue("minwind", head.minwind, options);
        document.ReadValue("maxwind", head.maxwind, options);
        if (!freePlay)
        {
            document.ReadValue("minfog", head.minfog, options);
            document.ReadValue("maxfog", head.maxfog, options);
        }
    }
    head.startMoney = 0;
    // Below version 8 the start money stays 0, whatever the file holds.
    if (head.version >= 8)
        if (XmlNode* ecosim = document.FindChild("ecosim", root))
            document.ReadValue("moneyaccount", head.startMoney, ecosim);
    if (freePlay)
    {
        head.geneAmount = 0;
        if (XmlNode* objects = document.FindChild("objects", root))
            document.ReadValue("geneamount", head.geneAmount, objects);
    }
    return true;
}
} // namespace

bool ReadLevelHead(const std::u16string& path, LevelHead& head, bool freePlay)
{
    SetCursor(CursorSystemImpl::CURSOR_WAIT);
    LoadSaveImpl& saveGame = XMLDOCUMENT();
    // Read into a copy so that a stop part-way leaves the caller's head as it was.
    LevelHead read = head;
    // OpenDocument comes first in the condition, so ReadHead never runs on a document that did not
    // open. The result is kept because the document is closed before it is used.
    const bool ok = saveGame.OpenDocument(path) && ReadHead(saveGame.GetDocument(), read, freePlay);
    // The shared document is freed on every path: a failed read leaves nothing behind either.
    saveGame.CloseDocument();
    SetCursor(CursorSystemImpl::CURSOR_ARROW);
    if (ok)
        head = read;
    return ok;
}

std::u16string LevelFolderW(const std::u16string& levelName)
{
    // The index is searched with the 8-bit file name, while the path returned is wide.
    const std::string file = WideToNarrow(levelName) + ".krv";
    return shell::ExecutableFolderW() + u"\\" + NarrowToWide(LevelFileIndex().FindDirectory(file));
}

std::u16string LevelFilePath(const std::u16string& levelName)
{
    return LevelFolderW(levelName) + u"\\" + levelName + u".krv";
}

bool LevelFileExists(const std::u16string& levelName)
{
    // An empty name is turned away first, as it would otherwise look for a file called just
    // ".krv".
    return !levelName.empty() && shell::FileExists(levelName + u".krv", LevelFolderW(levelName));
}

std::string CampaignListPath(const std::string& fileName)
{
    // The list file is expected in the same folder as "Level.ini", wherever the index finds that.
    return shell::ExecutableFolder() + "\\" + InitFileIndex().FindDirectory("Level.ini") + "\\" +
           fileName;
}

std::vector<std::string> ReadLevelListFile(const std::string& path)
{
    std::vector<std::string> names;
    // Binary mode keeps the "\r" of Windows line ends, which finish strips. A file that does not
    // open gives an empty list.
    FILE* file = platform::OpenFile(path, "rb");
    if (!file)
        return names;
    std::string line;
    auto finish = [&]
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
        {
            RemoveExtension(line);
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF.
            for (char& c : line)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            names.push_back(line);
        }
        line.clear();
    };
    // The character is held as an int so that byte 255 is not mistaken for EOF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    {
        if (c == '\n')
            finish();
        else
            line += static_cast<char>(c);
    }
    // Takes a last line that has no line end. After a closing line end the buffer is empty and
    // nothing is added.
    finish();
    std::fclose(file);
    return names;
}

int32_t WeatherCategory(float value)
{
    // Rounds to the nearest fifth and caps at 5: 0.5 gives 2.5 + 0.5 = 3, and 1.0 gives 5. There
    // is no lower cap, so -0.5 gives -2, for which WeatherIconIndex returns no icon.
    return std::min(static_cast<int32_t>(value * 5.0f + 0.5f), 5);
}

std::u16string TemperatureText(float value)
{
    std::ostringstream stream;
    // Default stream formatting drops trailing zeros: 20.0 becomes "20" and 2.5 stays "2.5".
    stream << value;
    return HeadDigits(stream.str());
}

std::u16string PercentDigits(float value)
{
    // Adding 0.5 before the cut rounds positive values: 0.25 gives 25.5 and so "25".
    const auto percent = static_cast<uint16_t>(static_cast<int32_t>(value * 100.0f + 0.5f));
    return HeadDigits(std::to_string(percent));
}

std::u16string StartMoneyText(int64_t money, const std::u16string& millionWord)
{
    if (money >= 1000000)
    {
        // Counts in hundred thousands and cuts the rest: 1990000 gives 19, shown as "1.9" and the
        // million word. Below a million the point separates thousands, so 25000 becomes "25.000".
        std::string tenths = std::to_string(money / 100000);
        tenths.insert(tenths.size() - 1, ".");
        return HeadDigits(tenths) + u" " + millionWord;
    }
    std::string text = std::to_string(money);
    if (text.size() > 3)
        text.insert(text.size() - 3, ".");
    return HeadDigits(text);
}

std::u16string StartCreditsText(int64_t credits)
{
    std::string text = std::to_string(credits);
    if (text.size() > 3)
        text.insert(text.size() - 3, ".");
    // The length now includes the first point: 1234567 is "1234.567" with 8 characters, so the
    // second point goes in at 1 and gives "1.234.567".
    if (text.size() > 7)
        text.insert(text.size() - 7, ".");
    return HeadDigits(text);
}

int32_t WeatherIconIndex(int32_t category, bool cold)
{
    switch (category)
    {
    case 0:
        return Sun;
    case 1:
        return CloudySun;
    case 2:
        return Clouds;
    case 3:
        return cold ? LightSnow : LightRain;
    case 4:
        return cold ? Snow : Rain;
    default:
        // Negative categories give -1, which equals no icon index, so ShowWeatherIcons shows
        // nothing for that row.
        return category >= 5 ? Storm : -1;
    }
}

void ShowWeatherIcons(const WeatherIconTables& tables, const LevelHead& head)
{
    // Row 0 is the lowest weather and row 1 the highest, each with its own temperature; exactly 0
    // counts as cold. With minweather 0.5 and mintemp -5, category 3 gives LightSnow.
    const int32_t shown[2] = {WeatherIconIndex(WeatherCategory(head.minweather), head.mintemp <= 0.0f),
                              WeatherIconIndex(WeatherCategory(head.maxweather), head.maxtemp <= 0.0f)};
    for (int32_t icon = 0; icon < kWeatherIconCount; ++icon)
        for (size_t row = 0; row < tables[icon].size(); ++row)
            for (size_t column = 0; column < tables[icon][row].size(); ++column)
            {
                Picture* cell = tables[icon][row][column];
                // The row test must come first, since shown has only two entries. Pictures in
                // further rows or columns are hidden.
                cell->SetVisible(row < 2 && column == 0 && shown[row] == icon);
                cell->Update();
            }
}

void HideWeatherIcons(const WeatherIconTables& tables)
{
    for (const WidgetGrid<Picture>& table : tables)
        for (const std::vector<Picture*>& row : table)
            for (Picture* cell : row)
            {
                cell->SetVisible(false);
                cell->Update();
            }
}

bool CollectWeatherIcons(Layer* layer, WeatherIconTables& tables)
{
    for (int32_t icon = 0; icon < kWeatherIconCount; ++icon)
    {
        // A null layer gives an empty grid and so fails at the first icon. On failure the tables
        // after the failing one are left untouched.
        tables[icon] = layer ? CollectWidgetGrid(layer->GetPictures(), WeatherIconNames[icon])
                             : WidgetGrid<Picture>();
        // Both rows are needed: the lowest and the highest weather.
        if (tables[icon].size() < 2)
            return false;
    }
    return true;
}
