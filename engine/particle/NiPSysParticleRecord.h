#pragma once
// The simulation record of one particle slot: what the modifiers need besides the drawn arrays.
#include "engine/main/NiPoint3.h"

#include <cstdint>

struct NiPSysParticleRecord
{
    NiPoint3 m_kVelocity = NiPoint3(0.0f, 0.0f, 0.0f); // units per second, system space
    NiPoint3 m_kRotationAxis = NiPoint3(1.0f, 0.0f, 0.0f);
    float m_fAge = 0.0f;
    float m_fLifeSpan = 0.0f;
    float m_fLastUpdate = 0.0f;  // time up to which the particle has been integrated
    uint16_t m_usGeneration = 0; // 0 for emitted particles, parent's + 1 for spawned ones
    uint16_t m_usCode = 0;       // carried along, read by nothing in the library

    // Bytes per record in a scene-graph file.
    static constexpr uint32_t STREAM_SIZE = 40;

    bool operator==(const NiPSysParticleRecord& kOther) const
    {
        return m_kVelocity == kOther.m_kVelocity && m_kRotationAxis == kOther.m_kRotationAxis &&
               m_fAge == kOther.m_fAge && m_fLifeSpan == kOther.m_fLifeSpan &&
               m_fLastUpdate == kOther.m_fLastUpdate && m_usGeneration == kOther.m_usGeneration &&
               m_usCode == kOther.m_usCode;
    }
    bool operator!=(const NiPSysParticleRecord& kOther) const { return !(*this == kOther); }
};
