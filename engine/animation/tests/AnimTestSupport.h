#pragma once
// Fixtures of the animation tests: library set-up, owned key tracks built in code, stream
// round trips, viewer lines, and a byte builder for hand-made files of older versions.
#include "engine/animation/AnimationKeys.h"
#include "engine/main/NiObject.h"
#include "engine/main/tests/FileTestSupport.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace animtest
{
// Initialises the core library, the scene-graph classes and the animation library (once).
void EnsureAnimationClasses();

// A key array owned by the test (freed through its family).
struct Track
{
    Track(uint32_t uiContent, uint32_t uiType, uint32_t uiCount);
    ~Track();
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    template <class K> K& At(uint32_t i)
    {
        return *static_cast<K*>(AnimationKeys::GetKeyAt(m_pkKeys, i, m_ucStride));
    }
    // Recomputes the derived values.
    void Fill();
    // Hands the array over (the track then owns nothing).
    AnimationKey* Release();

    uint32_t m_uiContent;
    uint32_t m_uiType;
    uint32_t m_uiCount;
    uint8_t m_ucStride;
    AnimationKey* m_pkKeys;
};

// Float keys (time, value) of a type; position keys (time, x, y, z); rotation keys about z
// (time, angle).
AnimationKey* MakeFloatKeys(uint32_t uiType, std::initializer_list<std::pair<float, float>> kKeys);
AnimationKey* MakePositionKeys(uint32_t uiType,
                               std::initializer_list<std::pair<float, NiPoint3>> kKeys);
AnimationKey* MakeRotationKeysZ(uint32_t uiType, std::initializer_list<std::pair<float, float>> kKeys);
Quaternion RotationZ(float fAngle);

using filetest::LoadBytes;
using filetest::RoundTrip;
using filetest::ViewerLines;

using filetest::Bytes;
} // namespace animtest
