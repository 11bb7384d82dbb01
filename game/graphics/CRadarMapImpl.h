#pragma once
// The radar map.
// TODO: only the re-initialisation after a new map, which is counted; the map texture and its
// updates come with the game graphics system.
#include "game/shell/Singleton.h"

#include <cstdint>

class CRadarMapImpl
{
public:
    CRadarMapImpl() = default;
    virtual ~CRadarMapImpl() = default;

    // Registers the radar map's texture updates.
    bool Initialize()
    {
        ++m_InitializeCount;
        return true;
    }
    int32_t m_InitializeCount = 0;
};

TAMBER_DECLARE_SYSTEM(RADARMAP, CRadarMapImpl)
