/*
 * Keeps one flag, raised by Initialize and cleared by Terminate; removing an object changes
 * nothing.
 */
#include "game/graphics/AdvertSystemImpl.h"

TAMBER_DEFINE_SYSTEM(ADVERTSYSTEM, AdvertSystemImpl)

void AdvertSystemImpl::RemoveObject(uint32_t) {}

bool AdvertSystemImpl::Initialize()
{
    m_Initialized = true;
    return true;
}

void AdvertSystemImpl::Terminate()
{
    m_Initialized = false;
}
