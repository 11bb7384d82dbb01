#pragma once
// Where a ray meets the ground: a ray picker aimed at the ground viewer's root. A ray that
// misses every ground tile falls back to the world's default height (or to z = 0 before any
// ground is set) as long as it points downwards.
#include "engine/main/NiPoint3.h"
#include "game/shell/Singleton.h"

#include <memory>

class NiAVObject;
class RayPicker;

class GroundSurfaceImpl
{
public:
    GroundSurfaceImpl();
    virtual ~GroundSurfaceImpl();
    GroundSurfaceImpl(const GroundSurfaceImpl&) = delete;
    GroundSurfaceImpl& operator=(const GroundSurfaceImpl&) = delete;

    // A new picker aimed at the root, which is brought up to date first. Always true.
    bool SetGround(NiAVObject* root);
    // The point where the ray meets the ground; hit is false (and the point zero) for a ray
    // that misses and does not point downwards.
    NiPoint3& Intersect(NiPoint3& point, const NiPoint3& origin, const NiPoint3& direction,
                        bool& hit);
    // Drops the picker and keeps the ground: the fall-backs still answer.
    void ReleasePicker();

    NiAVObject* GetGround() const { return m_Ground; }
    RayPicker* GetPicker() const { return m_Picker.get(); }

private:
    std::unique_ptr<RayPicker> m_Picker;
    NiAVObject* m_Ground = nullptr;
};

TAMBER_DECLARE_SYSTEM(GROUNDSURFACE, GroundSurfaceImpl)
