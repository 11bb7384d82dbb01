/*
 * Loads a numbered run of textures and picks the one to show from the game time. Load fills the
 * frame list and sets the speed, UpdateFrame turns a time into an index, and GetCurrentFrame hands
 * out the texture at that index. The index comes from the absolute time, not from steps between
 * calls, so skipped or uneven updates cannot make the loop drift.
 */
#include "game/environment/CausticsFlipBookImpl.h"

#include "engine/main/NiTexture.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicsQueries.h"

#include <cmath>
#include <cstdio>

TAMBER_DEFINE_SYSTEM(CAUSTICS_FLIP_BOOK, CausticsFlipBookImpl)

CausticsFlipBookImpl::CausticsFlipBookImpl() = default;

CausticsFlipBookImpl::~CausticsFlipBookImpl() = default;

bool CausticsFlipBookImpl::Load(int32_t count, float loopsPerSecond)
{
    ReleaseFrames();
    m_LoopsPerSecond = loopsPerSecond;
    m_CurrentFrame = 0;
    GraphicDataImpl& data = GRAPHICDATA();
    for (int32_t i = 0; i < count; ++i)
    {
        char name[24];
        std::snprintf(name, sizeof name, "caust%02d", static_cast<int>(i));
        const GraphicDataEntry* entry =
            data.LoadResource(name, "environment") ? data.FindEntry(name, "environment") : nullptr;
        if (!entry)
        {
            LogFiles& log = LOGFILES();
            log.m_File = u"Source/CausticsFlipBook";
            log.m_Line = __LINE__;
            log.LogErrorArg(false, u"Failed to load texture #.", NarrowToWide(name));
            return false;
        }
        m_Frames.emplace_back(entry->GetTexture());
    }
    return true;
}

bool CausticsFlipBookImpl::UpdateFrame()
{
    return UpdateFrame(GetGameTime());
}

bool CausticsFlipBookImpl::UpdateFrame(float gameTime)
{
    // Without frames there is nothing to choose from.
    const size_t count = m_Frames.size();
    if (count == 0)
        return false;
    // Loops per second times the frame count gives frames per second: with 32 frames at 1 loop per
    // second, time 1.5 gives 48, and 48 % 32 selects frame 16.
    const float product = gameTime * m_LoopsPerSecond * static_cast<float>(count);
    // Negative, non-finite or huge products (a game time that cannot occur) stay on frame 0.
    uint64_t steps = 0;
    // The upper bound lies just below 2^64, because converting a larger float to uint64_t is
    // undefined.
    if (std::isfinite(product) && product > 0.0 && product < 1.8e19f)
        steps = static_cast<uint64_t>(product);
    const int32_t index = static_cast<int32_t>(steps % count);
    if (index == m_CurrentFrame)
        return false;
    m_CurrentFrame = index;
    return true;
}

NiPointer<NiTexture> CausticsFlipBookImpl::GetCurrentFrame() const
{
    // ReleaseFrames leaves the index as it was, so it can point past the end of the emptied list.
    if (m_CurrentFrame < 0 || static_cast<size_t>(m_CurrentFrame) >= m_Frames.size())
        return nullptr;
    return m_Frames[static_cast<size_t>(m_CurrentFrame)];
}

void CausticsFlipBookImpl::ReleaseFrames()
{
    m_Frames.clear();
}
