#pragma once
// The deep-sea light-ray volumes under water. TODO: only the options' switch; the volumes
// themselves (their creation, update and drawing under water) are not built yet.
#include "game/shell/Singleton.h"

class DeepSeaVolumesImpl
{
public:
    DeepSeaVolumesImpl() = default;
    virtual ~DeepSeaVolumesImpl() = default;

    // Records the switch (switching off will clear the light-ray volumes once there are any).
    void SetEnabled(bool on) { m_Enabled = on; }
    bool IsEnabled() const { return m_Enabled; }

private:
    bool m_Enabled = true;
};

TAMBER_DECLARE_SYSTEM(DEEP_SEA_VOLUMES, DeepSeaVolumesImpl)
