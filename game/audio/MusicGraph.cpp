#include "game/audio/MusicGraph.h"

namespace
{
bool g_creationFails = false;
bool g_basicAudioMissing = false;
} // namespace

std::unique_ptr<MusicGraph> MusicGraph::Create()
{
    if (g_creationFails)
        return nullptr;
    auto graph = std::make_unique<MusicGraph>();
    graph->m_BasicAudio = !g_basicAudioMissing;
    return graph;
}

bool MusicGraph::SetNotifyWindow(void* window, uint32_t message)
{
    m_Window = window;
    m_Message = message;
    return true;
}

void MusicGraph::SetCreationFails(bool fails)
{
    g_creationFails = fails;
}
void MusicGraph::SetBasicAudioMissing(bool missing)
{
    g_basicAudioMissing = missing;
}
