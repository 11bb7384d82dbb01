// TODO: the per-tick update belongs to the frame, which is not built yet; this file goes when
// it comes.
#include "game/graphics/GraphicSystemImpl.h"

bool GraphicSystemImpl::Update(const EventData&)
{
    return false;
}
