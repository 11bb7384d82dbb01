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

// Little-endian bytes of a hand-made file, with the particle modifiers' base fields.
class Bytes : public filetest::BasicBytes<Bytes>
{
public:
    // A modifier's base fields: name, order, system link, active.
    Bytes& Modifier(const std::string& kName, uint32_t uiOrder, uint32_t uiSystem = 0xFFFFFFFF);
};
} // namespace psystest
