#include "game/gui/GUIImpl.h"

#include "engine/main/NiRenderer.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(GUI, GUIImpl)

void GUIImpl::GetScreenSize(uint16_t& width, uint16_t& height) const
{
    width = height = 0;
    if (const NiRenderer* renderer = NiRenderer::GetRenderer())
    {
        width = static_cast<uint16_t>(std::min<uint32_t>(renderer->GetBufferWidth(), 0xFFFF));
        height = static_cast<uint16_t>(std::min<uint32_t>(renderer->GetBufferHeight(), 0xFFFF));
    }
}
