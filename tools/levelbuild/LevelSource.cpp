#include "tools/levelbuild/LevelSource.h"

#include <charconv>
#include <cmath>

namespace levelbuild
{
namespace
{
constexpr size_t kMaxLineLength = 4096;
constexpr size_t kMaxObjects = 10000;
constexpr size_t kMaxVariables = 64;
constexpr size_t kMaxValues = 64;
constexpr size_t kMaxAreas = 10000;
constexpr int32_t kMaxTiles = 8;
constexpr int32_t kMaxCellsPerTileSide = 33;
constexpr int32_t kMaxCellsPerSide = 257;
constexpr float kMaxCellSize = 10000.0f;
constexpr float kMaxHeight = 100000.0f;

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

bool ReadInt(const std::string& text, int32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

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
    for (size_t i = 0; i <= text.size(); ++i)
    {
        const char c = i < text.size() ? text[i] : '/';
        if (c == '/' || c == '\\')
        {
            if (!folders && i < text.size())
                return false;
            const std::string component = text.substr(componentStart, i - componentStart);
            if (component.empty() || component == "..")
                return false;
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
    const size_t equals = word.find('=');
    if (equals == std::string::npos)
        return reason = "a variable needs key=value: " + word, false;
    variable.key = Lower(word.substr(0, equals));
    if (!IsName(variable.key, false))
        return reason = "bad variable name: " + word.substr(0, equals), false;
    const std::string values = word.substr(equals + 1);
    if (values.empty())
        return reason = "no value for " + variable.key, false;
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
        for (const Variable& other : variables)
            if (other.key == variable.key)
                return reason = "variable given twice: " + variable.key, false;
        variables.push_back(std::move(variable));
    }
    return true;
}

bool ReadArea(const std::vector<std::string>& words, const LevelSource& source, Area& area,
              std::string& reason)
{
    if (words.size() != 6)
        return reason = words[0] + " needs x0 y0 x1 y1 and a value", false;
    int32_t* corners[] = {&area.x0, &area.y0, &area.x1, &area.y1};
    const int32_t last = source.CellsPerSide() - 1;
    for (int i = 0; i < 4; ++i)
    {
        if (!ReadInt(words[1 + i], *corners[i]) || *corners[i] < 0 || *corners[i] > last)
            return reason = "cell out of the map: " + words[1 + i], false;
    }
    if (area.x0 > area.x1 || area.y0 > area.y1)
        return reason = "empty cell range", false;
    return true;
}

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
        if ((cells - 1) * tiles + 1 > kMaxCellsPerSide)
            return reason = "more than 257 cells per side", false;
        if (!ReadFloat(words[3], size) || !(size > 0.0f) || size > kMaxCellSize)
            return reason = "cell size must be above 0 and at most 10000", false;
        source.tiles = tiles;
        source.cellsPerTileSide = cells;
        source.cellSize = size;
        return true;
    }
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
        if (!ReadVariables(words, 3, object.variables, reason))
            return false;
        source.objects.push_back(std::move(object));
        return true;
    }
    return reason = "unknown statement: " + kind, false;
}
} // namespace

bool ParseSource(const std::string& text, LevelSource& source, std::string& error)
{
    LevelSource parsed;
    size_t start = 0;
    int32_t lineNumber = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++lineNumber;
        std::string line = text.substr(start, end - start);
        start = end + 1;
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
            if (words.empty() || words[0][0] == '#')
                continue;
            if (ParseLine(words, parsed, reason))
            {
                if (!parsed.objects.empty() && parsed.objects.back().line == 0)
                    parsed.objects.back().line = lineNumber;
                continue;
            }
        }
        error = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    }
    if (parsed.tiles == 0)
    {
        error = "no map statement";
        return false;
    }
    source = std::move(parsed);
    return true;
}
} // namespace levelbuild
