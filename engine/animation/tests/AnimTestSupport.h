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

// Little-endian bytes of a hand-made file.
class Bytes
{
public:
    Bytes& U8(uint8_t v) { return Raw(&v, 1); }
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    Bytes& F32s(std::initializer_list<float> k)
    {
        for (float f : k)
            F32(f);
        return *this;
    }
    Bytes& Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        return Raw(s.data(), s.size());
    }
    Bytes& Raw(const void* p, size_t n)
    {
        const uint8_t* pc = static_cast<const uint8_t*>(p);
        m_k.insert(m_k.end(), pc, pc + n);
        return *this;
    }
    // Header of a file of the version with the class names and each object's class index,
    // and an empty block table; objects of files from 5.0.0.6 to 10.1.0.113 then begin with
    // their block id (see Object()).
    Bytes& Header(uint32_t uiVersion, const std::vector<std::string>& kClasses,
                  const std::vector<uint16_t>& kObjects);
    // The start of one object block: the block id where the version has one.
    Bytes& Object(uint32_t uiVersion);
    // The top-level list.
    Bytes& Roots(std::initializer_list<uint32_t> kLinks);
    std::vector<uint8_t> m_k;
};
} // namespace animtest
