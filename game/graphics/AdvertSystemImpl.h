#pragma once
// The advert system.
// TODO: only the removal step that the game-object manager calls; the rest of this system is
// not built yet.
#include "game/shell/Singleton.h"

#include <cstdint>

class AdvertSystemImpl
{
public:
    AdvertSystemImpl() = default;
    virtual ~AdvertSystemImpl() = default;

    // Nothing to do for a removed object.
    void RemoveObject(uint32_t id);
};

TAMBER_DECLARE_SYSTEM(ADVERTSYSTEM, AdvertSystemImpl)
