#include "game/graphics/AdvertSystemImpl.h"

TAMBER_DEFINE_SYSTEM(ADVERTSYSTEM, AdvertSystemImpl)

void AdvertSystemImpl::RemoveObject(uint32_t)
{
}
