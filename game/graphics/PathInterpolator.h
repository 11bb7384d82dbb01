#pragma once
// A path that an actor follows: a private copy of one animated transform track, evaluated on
// request. It remembers the pose at the start of the track, at its end and the pose last
// evaluated, each as a position and Euler angles (radians about x, y and z). Reference counted:
// the graphic-resource table keeps one per resource and key, and a moving game object holds
// its own copy.
#include "engine/main/NiPoint3.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>

class NiInterpolator;

class PathInterpolator : public NiRefObject
{
public:
    PathInterpolator();
    // Takes a clone of the source when it is a transform or compressed B-spline transform
    // interpolator (the source itself is not kept), evaluates the end pose at the end time and
    // then the start pose at 0. Any other source leaves every pose at 0.
    PathInterpolator(NiInterpolator* source, float endTime, uint32_t flag);
    // A copy with a clone of its own.
    PathInterpolator(const PathInterpolator& other);
    PathInterpolator& operator=(const PathInterpolator&) = delete;
    ~PathInterpolator() override;

    // Evaluates the track at the time into the current pose; nothing when the time equals the
    // one last evaluated, without a track, or when the track gives no value.
    void Update(float time);

    NiInterpolator* GetInterpolator() const;
    uint32_t GetFlag() const { return m_Flag; }
    const NiPoint3& GetStartPosition() const { return m_StartPosition; }
    const NiPoint3& GetStartAngles() const { return m_StartAngles; }
    const NiPoint3& GetEndPosition() const { return m_EndPosition; }
    const NiPoint3& GetEndAngles() const { return m_EndAngles; }
    float GetEndTime() const { return m_EndTime; }
    const NiPoint3& GetPosition() const { return m_Position; }
    const NiPoint3& GetAngles() const { return m_Angles; }
    float GetLastTime() const { return m_LastTime; }

    // Whether the interpolator is of a kind a path can be made of.
    static bool Accepts(const NiInterpolator* interpolator);

private:
    void TakeClone(NiInterpolator* source);

    NiInterpolator* m_Interpolator = nullptr; // counted
    uint32_t m_Flag = 0;
    NiPoint3 m_StartPosition{0.0f, 0.0f, 0.0f};
    NiPoint3 m_StartAngles{0.0f, 0.0f, 0.0f};
    NiPoint3 m_EndPosition{0.0f, 0.0f, 0.0f};
    NiPoint3 m_EndAngles{0.0f, 0.0f, 0.0f};
    float m_EndTime = 0.0f;
    NiPoint3 m_Position{0.0f, 0.0f, 0.0f};
    NiPoint3 m_Angles{0.0f, 0.0f, 0.0f};
    float m_LastTime = -1.0f;
};

typedef NiPointer<PathInterpolator> PathInterpolatorPtr;
