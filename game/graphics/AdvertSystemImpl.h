#pragma once
// The advert system: the start-up, shut-down and removal steps that the application and the
// game-object manager call, and nothing more; it keeps no adverts of its own, so removing an
// object and shutting down have nothing to do.
#include "game/shell/Singleton.h"

#include <cstdint>

class AdvertSystemImpl
{
public:
    AdvertSystemImpl() = default;
    virtual ~AdvertSystemImpl() = default;

    // Always true; the start-up ignores the result.
    bool Initialize();
    void Terminate();
    bool IsInitialized() const { return m_Initialized; }

    // Nothing to do for a removed object.
    void RemoveObject(uint32_t id);

private:
    bool m_Initialized = false;
};

TAMBER_DECLARE_SYSTEM(ADVERTSYSTEM, AdvertSystemImpl)
