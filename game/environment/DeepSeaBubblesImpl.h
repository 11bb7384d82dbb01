#pragma once
// The deep-sea bubbles under water. TODO: only the options' switch; the bubbles themselves
// (their creation, update and drawing under water) are not built yet.
#include "game/shell/Singleton.h"

class DeepSeaBubblesImpl
{
public:
    DeepSeaBubblesImpl() = default;
    virtual ~DeepSeaBubblesImpl() = default;

    // Records the switch (switching off will clear the bubbles once there are any).
    void SetEnabled(bool on) { m_Enabled = on; }
    bool IsEnabled() const { return m_Enabled; }

private:
    bool m_Enabled = true;
};

TAMBER_DECLARE_SYSTEM(DEEP_SEA_BUBBLES, DeepSeaBubblesImpl)
