#pragma once
// Table-driven checks of the pair tests through the dispatching entry points: each case gives
// two volumes with velocities (or a volume and a moving triangle), the expected answers of the
// test and the find, and, where known, the time, the contact point and the first normal. Every
// positive find is also checked against the common contract: a time in [0, dt], unit normals,
// the second normal the negation of the first, and the swapped call handing back the same
// contact with the normals in the caller's order.
#include "engine/collision/BoundingVolume.h"

#include <cmath>
#include <memory>
#include <optional>

namespace colltest
{
using VolumePtr = std::shared_ptr<BoundingVolume>;

// Expectations shared by the two kinds of case.
struct Expectation
{
    bool bTest = false;
    bool bFind = false;
    float fTime = NAN; // NaN: not checked
    float fTimeTolerance = 1e-6f;
    std::optional<NiPoint3> kPoint;
    float fPointTolerance = 1e-4f;
    std::optional<NiPoint3> kNormal; // of the first volume
    // False where a normal is allowed to be the zero vector (a centre inside a box).
    bool bUnitNormals = true;
};

template <class Derived> struct CaseBuilder : Expectation
{
    Derived& Self() { return static_cast<Derived&>(*this); }
    Derived& Misses() { return Answers(false, false); }
    Derived& Answers(bool bTestAnswer, bool bFindAnswer)
    {
        bTest = bTestAnswer;
        bFind = bFindAnswer;
        return Self();
    }
    // Both answer true; the find's time lies within the tolerance of the value.
    Derived& Meets(float fExpected = NAN, float fTolerance = 1e-6f)
    {
        bTest = bFind = true;
        fTime = fExpected;
        fTimeTolerance = fTolerance;
        return Self();
    }
    // The root finder's time: at or up to one bisection step (1/16 of a unit step) before the
    // true contact.
    Derived& MeetsBefore(float fContact)
    {
        return Meets(fContact - 1.0f / 32.0f, 1.0f / 32.0f + 1e-5f);
    }
    Derived& At(const NiPoint3& kExpected, float fTolerance = 1e-4f)
    {
        kPoint = kExpected;
        fPointTolerance = fTolerance;
        return Self();
    }
    Derived& Normal(const NiPoint3& kExpected)
    {
        kNormal = kExpected;
        return Self();
    }
    Derived& MayGiveZeroNormals()
    {
        bUnitNormals = false;
        return Self();
    }
};

struct PairCase : CaseBuilder<PairCase>
{
    PairCase(const char* pcCaseName, VolumePtr spFirst, const NiPoint3& kFirstVelocity,
             VolumePtr spSecond, const NiPoint3& kSecondVelocity, float fStep = 1.0f)
        : pcName(pcCaseName), spA(std::move(spFirst)), kVelocityA(kFirstVelocity),
          spB(std::move(spSecond)), kVelocityB(kSecondVelocity), fDeltaTime(fStep)
    {
    }
    // The contact is a line, an area or symmetric, so the swapped order may name another
    // point or normal of it.
    PairCase& EitherSide()
    {
        bSameFromEitherSide = false;
        return *this;
    }

    const char* pcName;
    VolumePtr spA;
    NiPoint3 kVelocityA;
    VolumePtr spB;
    NiPoint3 kVelocityB;
    float fDeltaTime;
    bool bSameFromEitherSide = true;
};

struct TriangleCase : CaseBuilder<TriangleCase>
{
    TriangleCase(const char* pcCaseName, VolumePtr spTheVolume, const NiPoint3& kTheVelocity,
                 const NiPoint3& kFirst, const NiPoint3& kSecond, const NiPoint3& kThird,
                 const NiPoint3& kTheTriangleVelocity, float fStep = 1.0f)
        : pcName(pcCaseName), spVolume(std::move(spTheVolume)), kVelocity(kTheVelocity),
          kV0(kFirst), kV1(kSecond), kV2(kThird), kTriangleVelocity(kTheTriangleVelocity),
          fDeltaTime(fStep)
    {
    }

    const char* pcName;
    VolumePtr spVolume;
    NiPoint3 kVelocity;
    NiPoint3 kV0, kV1, kV2;
    NiPoint3 kTriangleVelocity;
    float fDeltaTime;
};

void RunPairCase(const PairCase& kCase);
void RunTriangleCase(const TriangleCase& kCase);
} // namespace colltest
