// The application's video sequences (the intro at start-up, the extro at the end).
#include "game/shell/Application.h"

#include "game/data/IniDocument.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/VideoPlayer.h"

#include <string>

#include <vector>

void Application::PlaySequence(const std::string& name, int32_t width, int32_t height,
                               bool fullScreen)
{
    // A missing document, an unknown key and a player that fails to start all end the call before
    // any state changes.
    IniDocument* definition = shell::GetDefinitionDocument();
    if (!definition)
        return;
    const size_t count = definition->CountValues(name);
    if (count == 0)
        return;
    std::vector<std::string> names;
    // GetValue takes no key, so it relies on the CountValues(name) call above having picked out
    // the entry.
    for (size_t i = 0; i < count; ++i)
        names.push_back(definition->GetValue(i));
    VideoPlayer& player = VIDEOPLAYER();
    if (!player.Init(GetWindowReference(), width, height, fullScreen))
        return;
    player.SetPlaylist(names, "introextro");
    // The flag covers playback and the release of the player; the early returns above leave it
    // untouched.
    m_videoPlaying = true;
    player.PlayAll();
    player.Release();
    m_videoPlaying = false;
    // The playlist is read after playback, and its size can be below count, for example 1 of 2.
    shell::StartupTrace("video sequence \"" + name + "\" played (" +
                        std::to_string(player.GetPlaylist().size()) + " of " +
                        std::to_string(count) + " entries found)");
}
