#pragma once
// The terraform system: the player's ground tools.
// TODO: only what the AI system's per-frame task calls (the fixed-step clock's target time and
// the report whether the last step changed the terrain) and what the world and the save game
// call (the level-editor mode, the reset, which is counted). The fixed steps themselves and
// every tool come with the construction tools.
#include "game/shell/Singleton.h"

class TerraformSystemImpl
{
public:
    TerraformSystemImpl() = default;
    virtual ~TerraformSystemImpl() = default;

    // Runs the fixed steps up to the application time.
    void Advance(float time);
    // The time passed to the last Advance.
    float GetTargetTime() const { return m_TargetTime; }
    // Whether the last step changed the terrain.
    bool HasChangedTerrain() const { return m_ChangedTerrain; }

    // The level-editor mode: on while the save game re-creates the objects.
    void SetLEMode(bool on) { m_LEMode = on; }
    bool GetLEMode() const { return m_LEMode; }
    // Clears the tool state and the per-cell layer sets.
    void Reset() { ++m_ResetCount; }
    int m_ResetCount = 0;

private:
    float m_TargetTime = 0.0f;
    bool m_ChangedTerrain = false;
    bool m_LEMode = false;
};

TAMBER_DECLARE_SYSTEM(TERRAFORMSYSTEM, TerraformSystemImpl)
