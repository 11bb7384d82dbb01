// TODO: the per-tick update and the debug update belong to the frame, which is not built yet;
// this file goes when they come.
#include "game/graphics/GraphicSystemImpl.h"

bool GraphicSystemImpl::Update(const EventData&)
{
    return false;
}

bool GraphicSystemImpl::UpdateDebugGraphics(const EventData&)
{
    return false;
}
