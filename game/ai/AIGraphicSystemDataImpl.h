#pragma once
// The level's environment settings that the level editor can change: the exterior area's
// panorama and ground textures and sky-dome colour, the master light's ambient and diffuse
// colours, and the colours of the water and of the ground under water. It keeps no copy: it
// reads them from and writes them to the systems that own them when the game is saved and
// loaded.
#include "game/shell/Singleton.h"
#include "game/world/VariableTypes.h"

#include <cstdint>

class AIGraphicSystemDataImpl
{
public:
    AIGraphicSystemDataImpl() = default;
    virtual ~AIGraphicSystemDataImpl() = default;

    bool Initialize()
    {
        m_Initialised = true;
        return true;
    }
    void Terminate() { m_Initialised = false; }
    bool IsInitialised() const { return m_Initialised; }

    bool Save();
    bool Load(int32_t version);

    // A colour as saved: 0xAARRGGBB, each channel x 255 truncated (clamped to 0 to 255).
    static int32_t PackColor(const NiColorA& color);
    // Red, green and blue as byte / 255; alpha is not read back (0).
    static NiColorA UnpackColor(int32_t packed);

private:
    bool m_Initialised = false;
};

TAMBER_DECLARE_SYSTEM(AIGRAPHICSYSTEMDATA, AIGraphicSystemDataImpl)
