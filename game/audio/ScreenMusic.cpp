#include "game/audio/ScreenMusic.h"

#include "game/audio/CAudioSystemImpl.h"
#include "game/data/Conversions.h"
#include "game/data/IniDocument.h"

#include <unordered_map>

namespace
{
struct Table
{
    std::unordered_map<std::string, std::string> music; // screen -> "folder\track"
    bool loaded = false;
};

Table& ScreenTable()
{
    static Table table;
    return table;
}
} // namespace

void LoadScreenMusicTable()
{
    Table& table = ScreenTable();
    if (table.loaded)
        return;
    IniDocument document("init\\audio.ini", false, true);
    if (!document.IsLoaded())
        return;
    // The lines before the first section header; a name's first value counts (the reader
    // keeps the values of repeated lines together). Entries replace the empty ones that
    // lookups made while the file could not be read.
    if (document.BeginKeys(std::string()))
    {
        std::string key;
        while (document.NextKey(key))
            table.music.insert_or_assign(key, document.GetValue(0));
    }
    table.loaded = true;
}

bool IsScreenMusicTableLoaded()
{
    return ScreenTable().loaded;
}

std::string GetScreenMusic(const std::string& screen)
{
    const auto it = ScreenTable().music.find(screen);
    return it == ScreenTable().music.end() ? std::string() : it->second;
}

void PlayScreenMusic(std::u16string_view widgetName)
{
    std::string name = WideToNarrow(widgetName);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    const std::string& reference = ScreenTable().music[name];
    if (reference.empty())
        return;
    const size_t backslash = reference.rfind('\\');
    const std::string track =
        backslash == std::string::npos ? reference : reference.substr(backslash + 1);
    const std::string folder =
        backslash == std::string::npos ? std::string() : reference.substr(0, backslash);
    AUDIOSYSTEM().PlayNamedTrack(track, folder);
}

void FadeOutMusicForNextTrack()
{
    AUDIOSYSTEM().FadeOutForNextTrack();
}

void ResetScreenMusicTable()
{
    ScreenTable() = Table{};
}
