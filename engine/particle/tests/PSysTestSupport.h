#pragma once
// Fixtures of the particle tests: library set-up, systems built in code with particles placed
// directly, stream round trips, viewer lines, and a byte builder for hand-made files.
#include "engine/main/NiObject.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/tests/FileTestSupport.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class NiParticleSystem;
class NiPSysData;
class NiTriShape;

namespace psystest
{
// Initialises the core library, the scene-graph classes, the animation and particle libraries.
void EnsureParticleClasses();

// A world-space system of the capacity with positions, colours and rotations, nothing live.
NiPointer<NiParticleSystem> MakeSystem(uint16_t usCapacity, bool bColors = true,
                                       bool bRotations = true);
// Appends a particle through the pool (live after the next commit) and returns its slot.
uint16_t AddParticle(NiPSysData* pkData, const NiPoint3& kPosition, const NiPoint3& kVelocity,
                     float fAge = 0.0f, float fLifeSpan = 10.0f, float fLastUpdate = 0.0f);

// A heap array (new[]) holding the values, for constructors that take arrays over.
template <class T> T* Copy(std::initializer_list<T> kValues)
{
    T* p = new T[kValues.size()];
    size_t i = 0;
    for (const T& v : kValues)
        p[i++] = v;
    return p;
}

// Triangles over the vertices (with normals when given), named.
NiPointer<NiTriShape> MakeShape(const char* pcName, std::initializer_list<NiPoint3> kVertices,
                                std::initializer_list<NiPoint3> kNormals,
                                std::initializer_list<uint16_t> kTriangles);

bool Near(const NiPoint3& kA, const NiPoint3& kB, float fTolerance = 1e-4f);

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
    // Header with the class names, each object's class index and an empty block table.
    Bytes& Header(uint32_t uiVersion, const std::vector<std::string>& kClasses,
                  const std::vector<uint16_t>& kObjects);
    // The start of one object block: the block id where the version has one.
    Bytes& Object(uint32_t uiVersion);
    // A modifier's base fields: name, order, system link, active.
    Bytes& Modifier(const std::string& kName, uint32_t uiOrder, uint32_t uiSystem = 0xFFFFFFFF);
    Bytes& Roots(std::initializer_list<uint32_t> kLinks);
    std::vector<uint8_t> m_k;
};
} // namespace psystest
