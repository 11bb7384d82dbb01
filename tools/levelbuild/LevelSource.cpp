/*
 * Reads the text form of a level line by line into a LevelSource, without touching the game's
 * systems. ParseSource counts the lines, skips blank ones and comments, and hands the words of the
 * rest to ParseLine, where the first word picks the statement. A statement is checked in local
 * values and stored once it is whole; the first error ends the parse with its line number. The map
 * line must come first, because cell numbers are checked against its size. Links are checked after
 * the last line, as they may name later objects.
 */
#include "tools/levelbuild/LevelSource.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <set>

namespace levelbuild
{
namespace
{
// Upper limits on what one source may hold. The lists are compared with them before an element is
// added, so a list stops exactly at its limit.
constexpr size_t kMaxLineLength = 4096;
constexpr size_t kMaxObjects = 10000;
constexpr size_t kMaxVariables = 64;
constexpr size_t kMaxValues = 64;
constexpr size_t kMaxAreas = 10000;
constexpr size_t kMaxLinks = 10000;
// The stage and objective counts a save game's objectives may hold.
constexpr size_t kMaxSettings = 4096;
constexpr size_t kMaxObjectives = 4096;
// The message in ReadText spells this number out and has to change with it.
constexpr size_t kMaxText = 256;

// Setting keys that take 0 or 1. ApplySettingKeys in LevelBuilder.cpp maps the same names to
// fields, so a new flag has to be added in both places.
const char* const kSettingFlags[] = {"message", "tutorial", "enabled",  "arrow",     "arrowsticky",
                                     "takeover", "trigger", "piemenu",  "zoom",      "bulldozer",
                                     "fotomode", "huntermode", "useweather", "usemoney"};
constexpr int32_t kMaxTiles = 8;
constexpr int32_t kMaxCellsPerTileSide = 33;
constexpr int32_t kMaxCellsPerSide = 257;
constexpr float kMaxCellSize = 10000.0f;
constexpr float kMaxHeight = 100000.0f;

// Splits at runs of spaces and tabs, so no word is empty and a blank line gives an empty list.
// There is no quoting: a value can't contain a blank.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole text must be a number in range: "3.5", "+3" and "3x" fail. On failure value may
// already have been changed.
bool ReadInt(const std::string& text, int32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// As ReadInt, but for floats; isfinite refuses the "inf" and "nan" that from_chars reads.
bool ReadFloat(const std::string& text, float& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// A name of a folder, an item, a key or a surface: letters, digits, '_', '-', '.', and '\' or
// '/' between folders, never empty and never "." or ".." alone as a component.
bool IsName(const std::string& text, bool folders)
{
    if (text.empty() || text.size() > 64)
        return false;
    size_t componentStart = 0;
    // Runs one step past the end, where a made-up '/' closes the last component, so it is checked
    // like the others. "a/b" passes with folders set, while "a/" fails because the made-up
    // separator closes an empty component, and "a/../b" fails at its second one.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        const char c = i < text.size() ? text[i] : '/';
        if (c == '/' || c == '\\')
        {
            // The made-up separator at the end must not count as a folder separator, hence the
            // test on i.
            if (!folders && i < text.size())
                return false;
            const std::string component = text.substr(componentStart, i - componentStart);
            if (component.empty() || component == "..")
                return false;
            // A "." is refused between other components but accepted when it is the whole text.
            if (component == "." && text.size() > 1)
                return false;
            componentStart = i + 1;
            continue;
        }
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

// Changes ASCII letters only and does not depend on the locale. Keys, folders, items and surfaces
// pass through here; labels and objective kinds keep their case.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "key=v1,v2,..." into a variable; a value is any text without blanks or commas.
bool ReadVariable(const std::string& word, Variable& variable, std::string& reason)
{
    // The first '=' splits the word, so "a=b=c" gives key a with the value "b=c".
    const size_t equals = word.find('=');
    if (equals == std::string::npos)
        return reason = "a variable needs key=value: " + word, false;
    variable.key = Lower(word.substr(0, equals));
    if (!IsName(variable.key, false))
        return reason = "bad variable name: " + word.substr(0, equals), false;
    const std::string values = word.substr(equals + 1);
    if (values.empty())
        return reason = "no value for " + variable.key, false;
    // Cuts the list at its commas. For "1,22,3" start goes 0, 2, 5, and the last value is the one
    // with no comma after it. A doubled or trailing comma makes an empty value and is refused, so
    // a variable that was read has at least one value.
    size_t start = 0;
    while (true)
    {
        const size_t comma = values.find(',', start);
        const std::string value =
            values.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (value.empty())
            return reason = "empty value for " + variable.key, false;
        if (variable.values.size() == kMaxValues)
            return reason = "too many values for " + variable.key, false;
        variable.values.push_back(value);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

// Reads the words from first on and appends to variables, which may already hold some: the limit
// and the duplicate test count those too. After a failure the list keeps what was read so far, so
// callers pass one they can throw away.
bool ReadVariables(const std::vector<std::string>& words, size_t first,
                   std::vector<Variable>& variables, std::string& reason)
{
    for (size_t i = first; i < words.size(); ++i)
    {
        if (variables.size() == kMaxVariables)
            return reason = "too many variables", false;
        Variable variable;
        if (!ReadVariable(words[i], variable, reason))
            return false;
        // Keys are already in lower case here, so "Size=1 size=2" counts as given twice.
        for (const Variable& other : variables)
            if (other.key == variable.key)
                return reason = "variable given twice: " + variable.key, false;
        variables.push_back(std::move(variable));
    }
    return true;
}

// Stricter than ReadBool in LevelBuilder.cpp: "true" and "false" are refused.
bool ReadFlag(const std::string& text, bool& value)
{
    if (text == "1" || text == "0")
        return value = text == "1", true;
    return false;
}

// "@name": a label of an object.
bool ReadLabel(const std::string& word, std::string& label)
{
    // The label is stored without its '@'. A bare "@" is too short, and label is left unchanged on
    // failure.
    if (word.size() < 2 || word[0] != '@' || !IsName(word.substr(1), false))
        return false;
    label = word.substr(1);
    return true;
}

// A single value of at most kMaxText characters.
bool ReadText(const Variable& variable, std::string& text, std::string& reason)
{
    if (variable.values.size() != 1 || variable.values[0].size() > kMaxText)
        return reason = "one text of at most 256 characters for " + variable.key, false;
    text = variable.values[0];
    return true;
}

// Checks the keys but leaves them as text in setting.keys; the numbers and flags parsed here are
// thrown away, and ApplySettingKeys parses them again. It relies on these checks and does not
// report bad values itself, so a key let through here must also be handled there.
bool ReadSetting(const std::vector<std::string>& words, LevelSetting& setting, std::string& reason)
{
    if (!ReadVariables(words, 1, setting.keys, reason))
        return false;
    for (const Variable& key : setting.keys)
    {
        const bool flag = std::find(std::begin(kSettingFlags), std::end(kSettingFlags), key.key) !=
                          std::end(kSettingFlags);
        bool on = false;
        int64_t money = 0;
        std::string name;
        if (flag)
        {
            if (key.values.size() != 1 || !ReadFlag(key.values[0], on))
                return reason = key.key + " must be 0 or 1", false;
        }
        else if (key.key == "startmoney")
        {
            // values[0] can be read before the count is tested because ReadVariable refuses an
            // empty list.
            const std::string& text = key.values[0];
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), money);
            if (key.values.size() != 1 || ec != std::errc() || ptr != text.data() + text.size())
                return reason = "startmoney must be a whole number: " + text, false;
        }
        else if (key.key == "arrowname" || key.key == "lightname")
        {
            if (key.values.size() != 1 || !IsName(key.values[0], false))
                return reason = "bad " + key.key + ": " + key.values[0], false;
        }
        else
            return reason = "unknown setting key: " + key.key, false;
    }
    return true;
}

// Unlike a setting, an objective is decoded straight into its fields, and keys that are not given
// leave the defaults in place. The kind is checked for its form only; whether the game knows it is
// decided in BuildObjectives.
bool ReadObjective(const std::vector<std::string>& words, LevelObjective& objective,
                   std::string& reason)
{
    if (words.size() < 2)
        return reason = "objective needs a kind", false;
    if (!IsName(words[1], false))
        return reason = "bad objective kind: " + words[1], false;
    objective.kind = words[1];
    std::vector<Variable> keys;
    if (!ReadVariables(words, 2, keys, reason))
        return false;
    for (const Variable& key : keys)
    {
        if (key.key == "folder" || key.key == "object" || key.key == "parameter")
        {
            // Picks the field the text goes to, so that the three text keys share one length
            // check.
            std::string& text = key.key == "folder"   ? objective.folder
                                : key.key == "object" ? objective.object
                                                      : objective.parameter;
            if (!ReadText(key, text, reason))
                return false;
        }
        else if (key.key == "value")
        {
            const std::string& text = key.values[0];
            // from_chars keeps to the range of the field's type, so a number that doesn't fit is
            // refused and not cut down.
            const auto [ptr, ec] =
                std::from_chars(text.data(), text.data() + text.size(), objective.value);
            if (key.values.size() != 1 || ec != std::errc() || ptr != text.data() + text.size())
                return reason = "value must be 0 to 4294967295: " + text, false;
        }
        else if (key.key == "enabled" || key.key == "visible")
        {
            bool& flag = key.key == "enabled" ? objective.enabled : objective.visible;
            if (key.values.size() != 1 || !ReadFlag(key.values[0], flag))
                return reason = key.key + " must be 0 or 1", false;
        }
        else
            return reason = "unknown objective key: " + key.key, false;
    }
    return true;
}

// Reads the four corners and leaves the sixth word to the caller, since it is a height, a surface
// name or a water level depending on the statement.
bool ReadArea(const std::vector<std::string>& words, const LevelSource& source, Area& area,
              std::string& reason)
{
    if (words.size() != 6)
        return reason = words[0] + " needs x0 y0 x1 y1 and a value", false;
    // In the order of words 1 to 4, so the loop can pair each word with its corner.
    int32_t* corners[] = {&area.x0, &area.y0, &area.x1, &area.y1};
    const int32_t last = source.CellsPerSide() - 1;
    for (int i = 0; i < 4; ++i)
    {
        if (!ReadInt(words[1 + i], *corners[i]) || *corners[i] < 0 || *corners[i] > last)
            return reason = "cell out of the map: " + words[1 + i], false;
    }
    // Both corners belong to the area: "height 2 3 2 3 10" sets the single cell in column 2, row
    // 3. Equal corners are therefore fine and only swapped ones are refused.
    if (area.x0 > area.x1 || area.y0 > area.y1)
        return reason = "empty cell range", false;
    return true;
}

// Handles one statement; words must hold at least one word. Each branch adds to source as its last
// step, after its checks, so a refused statement leaves source as it was.
bool ParseLine(const std::vector<std::string>& words, LevelSource& source, std::string& reason)
{
    const std::string& kind = words[0];
    const bool haveMap = source.tiles > 0;
    if (kind == "map")
    {
        if (haveMap)
            return reason = "map given twice", false;
        if (words.size() != 4)
            return reason = "map needs tiles, cells per tile side and cell size", false;
        int32_t tiles = 0, cells = 0;
        float size = 0.0f;
        if (!ReadInt(words[1], tiles) || tiles < 1 || tiles > kMaxTiles)
            return reason = "tiles must be 1 to 8", false;
        if (!ReadInt(words[2], cells) || cells < 2 || cells > kMaxCellsPerTileSide)
            return reason = "cells per tile side must be 2 to 33", false;
        // With c cells per tile side and t tiles a side has (c - 1) * t + 1 cells. The largest
        // values allowed above give 32 * 8 + 1 = 257, exactly the limit, so this test matters once
        // one of those two limits is raised.
        if ((cells - 1) * tiles + 1 > kMaxCellsPerSide)
            return reason = "more than 257 cells per side", false;
        // Written as !(size > 0) so that zero and negative sizes fail alike.
        if (!ReadFloat(words[3], size) || !(size > 0.0f) || size > kMaxCellSize)
            return reason = "cell size must be above 0 and at most 10000", false;
        // Stored together after the last check, because tiles above 0 is what marks the map as
        // given.
        source.tiles = tiles;
        source.cellsPerTileSide = cells;
        source.cellSize = size;
        return true;
    }
    // The statements below test their cells against the map's size, which is not known before this
    // point.
    if (!haveMap)
        return reason = "the map statement comes first", false;
    if (kind == "height")
    {
        Area area;
        if (!ReadArea(words, source, area, reason))
            return false;
        if (!ReadFloat(words[5], area.height) || std::fabs(area.height) > kMaxHeight)
            return reason = "bad height: " + words[5], false;
        if (source.heights.size() == kMaxAreas)
            return reason = "too many height lines", false;
        source.heights.push_back(area);
        return true;
    }
    // A hill goes into the same list as the height lines, which keeps the source order that
    // ShapeGround depends on.
    if (kind == "hill")
    {
        if (words.size() != 5)
            return reason = "hill needs column, row, radius and height", false;
        Area area;
        const int32_t last = source.CellsPerSide() - 1;
        if (!ReadInt(words[1], area.x0) || area.x0 < 0 || area.x0 > last)
            return reason = "cell out of the map: " + words[1], false;
        if (!ReadInt(words[2], area.y0) || area.y0 < 0 || area.y0 > last)
            return reason = "cell out of the map: " + words[2], false;
        // At least 1, since ShapeGround tells a hill from a plain height by a radius above 0. The
        // centre must lie on the map, but the radius may reach past its edge; RaiseHill cuts it
        // off there.
        if (!ReadInt(words[3], area.radius) || area.radius < 1 || area.radius > kMaxCellsPerSide)
            return reason = "hill radius must be 1 to 257: " + words[3], false;
        if (!ReadFloat(words[4], area.height) || std::fabs(area.height) > kMaxHeight)
            return reason = "bad height: " + words[4], false;
        area.x1 = area.x0;
        area.y1 = area.y0;
        if (source.heights.size() == kMaxAreas)
            return reason = "too many height lines", false;
        source.heights.push_back(area);
        return true;
    }
    if (kind == "surface")
    {
        Area area;
        if (!ReadArea(words, source, area, reason))
            return false;
        area.surface = Lower(words[5]);
        if (!IsName(area.surface, false))
            return reason = "bad surface name: " + words[5], false;
        if (source.surfaces.size() == kMaxAreas)
            return reason = "too many surface lines", false;
        source.surfaces.push_back(area);
        return true;
    }
    if (kind == "water")
    {
        Area area;
        if (!ReadArea(words, source, area, reason))
            return false;
        // The map's outer ring of cells is the water's wall: it never holds water.
        const int32_t last = source.CellsPerSide() - 1;
        // With 9 cells per side last is 8, so water may cover columns and rows 1 to 7.
        if (area.x0 < 1 || area.y0 < 1 || area.x1 > last - 1 || area.y1 > last - 1)
            return reason = "water cannot lie on the map's border cells", false;
        if (!ReadFloat(words[5], area.height) || std::fabs(area.height) > kMaxHeight)
            return reason = "bad water level: " + words[5], false;
        if (source.waters.size() == kMaxAreas)
            return reason = "too many water lines", false;
        source.waters.push_back(area);
        return true;
    }
    if (kind == "camera")
    {
        if (words.size() < 2)
            return reason = "camera needs key=value", false;
        // Works on a copy that starts with the variables of earlier camera lines. Several lines
        // therefore add up, a key repeated on a later line is refused, and a failed line leaves
        // the stored list untouched.
        std::vector<Variable> variables = source.camera;
        if (!ReadVariables(words, 1, variables, reason))
            return false;
        source.camera = std::move(variables);
        return true;
    }
    if (kind == "object")
    {
        if (words.size() < 3)
            return reason = "object needs a folder and an item", false;
        if (source.objects.size() == kMaxObjects)
            return reason = "too many objects", false;
        LevelObject object;
        object.folder = Lower(words[1]);
        object.item = Lower(words[2]);
        if (!IsName(object.folder, true))
            return reason = "bad folder: " + words[1], false;
        if (!IsName(object.item, false))
            return reason = "bad item: " + words[2], false;
        size_t first = 3;
        // The label is optional: a fourth word without '@' is taken as the first variable.
        // Indexing its first character is fine because Words makes no empty words.
        if (words.size() > 3 && words[3][0] == '@')
        {
            if (!ReadLabel(words[3], object.label))
                return reason = "bad label: " + words[3], false;
            // Objects without a label have an empty one, which can't equal a label that was read,
            // so they don't clash.
            for (const LevelObject& other : source.objects)
                if (other.label == object.label)
                    return reason = "label given twice: " + words[3], false;
            first = 4;
        }
        if (!ReadVariables(words, first, object.variables, reason))
            return false;
        source.objects.push_back(std::move(object));
        return true;
    }
    if (kind == "link")
    {
        if (words.size() != 3)
            return reason = "link needs two labels", false;
        Link link;
        // Only the form of the two labels is checked here; ParseSource looks for their objects at
        // the end.
        if (!ReadLabel(words[1], link.a))
            return reason = "bad label: " + words[1], false;
        if (!ReadLabel(words[2], link.b))
            return reason = "bad label: " + words[2], false;
        if (link.a == link.b)
            return reason = "an object cannot be linked to itself", false;
        if (source.links.size() == kMaxLinks)
            return reason = "too many links", false;
        source.links.push_back(std::move(link));
        return true;
    }
    if (kind == "setting")
    {
        if (source.settings.size() == kMaxSettings)
            return reason = "more than 4096 settings", false;
        LevelSetting setting;
        if (!ReadSetting(words, setting, reason))
            return false;
        source.settings.push_back(std::move(setting));
        return true;
    }
    if (kind == "objective")
    {
        if (source.settings.empty())
            return reason = "an objective needs a setting before it", false;
        // An objective belongs to the setting line most recently read, so moving a setting line in
        // the source changes which objectives it owns.
        LevelSetting& setting = source.settings.back();
        if (setting.objectives.size() == kMaxObjectives)
            return reason = "more than 4096 objectives in a setting", false;
        LevelObjective objective;
        if (!ReadObjective(words, objective, reason))
            return false;
        setting.objectives.push_back(std::move(objective));
        return true;
    }
    if (kind == "offer")
    {
        if (words.size() < 3 || words.size() > 4)
            return reason = "offer needs a folder and an item", false;
        if (source.offers.size() == kMaxSettings)
            return reason = "more than 4096 offered items", false;
        BuildOffer offer;
        offer.folder = Lower(words[1]);
        offer.item = Lower(words[2]);
        if (!IsName(offer.folder, false))
            return reason = "bad folder: " + words[1], false;
        if (!IsName(offer.item, false))
            return reason = "bad item: " + words[2], false;
        if (words.size() == 4)
        {
            std::vector<Variable> keys;
            if (!ReadVariables(words, 3, keys, reason))
                return false;
            // One word was read, so keys holds exactly one entry. Without this word the offer
            // keeps its default for researchable.
            if (keys[0].key != "researchable" || keys[0].values.size() != 1 ||
                !ReadFlag(keys[0].values[0], offer.researchable))
                return reason = "offer takes researchable=0 or 1: " + words[3], false;
        }
        // Both names are in lower case by now, so a repeat spelled with other capitals is found as
        // well.
        for (const BuildOffer& other : source.offers)
            if (other.folder == offer.folder && other.item == offer.item)
                return reason = "item offered twice: " + words[1] + " " + words[2], false;
        source.offers.push_back(std::move(offer));
        return true;
    }
    return reason = "unknown statement: " + kind, false;
}
} // namespace

bool ParseSource(const std::string& text, LevelSource& source, std::string& error)
{
    // Filled in place of source, which is assigned at the very end: on failure the caller's object
    // keeps what it had.
    LevelSource parsed;
    size_t start = 0;
    int32_t lineNumber = 0;
    while (start < text.size())
    {
        // The last line may lack its newline. start then moves past the end of the text and the
        // loop stops.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++lineNumber;
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Takes off the carriage return of Windows line ends, which would otherwise stick to the
        // last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string reason;
        if (line.size() > kMaxLineLength)
            reason = "line too long";
        else if (line.find('\0') != std::string::npos)
            reason = "a zero byte";
        else
        {
            const std::vector<std::string> words = Words(line);
            // A '#' starts a comment only at the first word. Further along it is an ordinary word,
            // so "map 2 9 10 # small" fails for having too many words.
            if (words.empty() || words[0][0] == '#')
                continue;
            // ParseLine doesn't know the line number, so it is filled in here. A line of 0 means
            // not yet numbered, and at most the last element of a list can be new. After a
            // statement that adds to none of these lists, the last elements already have their
            // numbers and stay as they are.
            if (ParseLine(words, parsed, reason))
            {
                // The statement just read gets its line.
                if (!parsed.objects.empty() && parsed.objects.back().line == 0)
                    parsed.objects.back().line = lineNumber;
                if (!parsed.links.empty() && parsed.links.back().line == 0)
                    parsed.links.back().line = lineNumber;
                if (!parsed.offers.empty() && parsed.offers.back().line == 0)
                    parsed.offers.back().line = lineNumber;
                if (!parsed.settings.empty())
                {
                    LevelSetting& setting = parsed.settings.back();
                    if (setting.line == 0)
                        setting.line = lineNumber;
                    // An objective sits inside the last setting, so it is looked for there, apart
                    // from the setting's own number.
                    if (!setting.objectives.empty() && setting.objectives.back().line == 0)
                        setting.objectives.back().line = lineNumber;
                }
                continue;
            }
        }
        error = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    }
    // Also the result for an empty text or one with nothing but comments, as the loop then ends
    // without an error.
    if (parsed.tiles == 0)
    {
        error = "no map statement";
        return false;
    }
    // Links may name objects given after them: checked once every object is read.
    std::set<std::string> labels;
    // Collected into a set so that each link end is one lookup and not a walk through the objects.
    for (const LevelObject& object : parsed.objects)
        if (!object.label.empty())
            labels.insert(object.label);
    // Goes through the links in source order and tests a before b, so the first missing label is
    // the one reported, with the line of its link.
    for (const Link& link : parsed.links)
        for (const std::string* label : {&link.a, &link.b})
            if (labels.count(*label) == 0)
            {
                error = "line " + std::to_string(link.line) + ": no object labelled @" + *label;
                return false;
            }
    source = std::move(parsed);
    return true;
}
} // namespace levelbuild
