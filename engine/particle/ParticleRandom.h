#pragma once
// The particle library's random draws, all from the process-wide C run-time generator
// (platform::CrtRand), one call per draw, so that a seeded run repeats exactly.
#include "platform/win32/Random.h"

namespace ParticleRandom
{
constexpr float kUnitScale = 1.0f / 32767.0f;
constexpr float kSymmetricScale = 2.0f / 32767.0f;

// Uniform in [0, 1].
inline float Unit()
{
    return static_cast<float>(platform::CrtRand()) * kUnitScale;
}
// Uniform in [-1, 1].
inline float Symmetric()
{
    return static_cast<float>(platform::CrtRand()) * kSymmetricScale - 1.0f;
}
// The raw integer 0..32767.
inline int32_t Integer()
{
    return platform::CrtRand();
}
} // namespace ParticleRandom
