#include "engine/animation/AnimationKeys.h"

#include "engine/main/NiMath.h"
#include "engine/main/NifStream.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr uint32_t kRowCount =
    static_cast<uint32_t>(AnimationKeys::NUMKEYCONTENTS) * static_cast<uint32_t>(AnimationKeys::NUMKEYTYPES);
constexpr uint32_t kVersionEulerPrefixDropped = NifStream::MakeVersion(10, 1, 0, 104);

struct Row
{
    uint8_t ucKeySize = 0;
    AnimationKeys::FillDerivedValuesFunction pfnFillDerived = nullptr;
    AnimationKeys::InsertKeyFunction pfnInsert = nullptr;
    AnimationKeys::DeleteKeyArrayFunction pfnDelete = nullptr;
    AnimationKeys::CreateKeyArrayFunction pfnCreate = nullptr;
    AnimationKeys::CopyKeyFunction pfnCopy = nullptr;
    AnimationKeys::SaveKeysFunction pfnSave = nullptr;
    AnimationKeys::KeysEqualFunction pfnEqual = nullptr;
    AnimationKeys::DerivativeFunction pfnSecond = nullptr;
    AnimationKeys::DerivativeFunction pfnFirst = nullptr;
    AnimationKeys::InterpolateFunction pfnInterpolate = nullptr;
    AnimationKeys::MaxCurvatureFunction pfnMaxCurvature = nullptr;
    AnimationKeys::LoadKeysFunction pfnLoad = nullptr;
    bool bRegistered = false;
};

Row g_akRows[kRowCount];

float g_fDefaultFloat = 0.0f;
NiPoint3 g_kDefaultPosition(0.0f, 0.0f, 0.0f);
Quaternion g_kDefaultRotation(1.0f, 0.0f, 0.0f, 0.0f);
const NiColorA g_kDefaultColor(0.0f, 0.0f, 0.0f, 1.0f);
bool g_bDefaultBool = false;

Row* FindRow(uint32_t uiContent, uint32_t uiType)
{
    if (uiContent >= AnimationKeys::NUMKEYCONTENTS || uiType >= AnimationKeys::NUMKEYTYPES)
        return nullptr;
    return &g_akRows[uiContent * AnimationKeys::NUMKEYTYPES + uiType];
}

template <class K> K* KeyAt(AnimationKey* pkKeys, uint32_t uiIndex, uint8_t ucStride)
{
    return static_cast<K*>(AnimationKeys::GetKeyAt(pkKeys, uiIndex, ucStride));
}

// ---- the hinted segment search -----------------------------------------------------------

// Finds the segment that holds the time. False when one key's value applies (a single key,
// or a time past the last key), which is then rpk0.
bool FindSegment(float fTime, AnimationKey* pkKeys, uint32_t uiCount, uint32_t& ruiLastIdx,
                 uint8_t ucStride, AnimationKey*& rpk0, AnimationKey*& rpk1, float& rfU)
{
    if (uiCount <= 1)
    {
        rpk0 = pkKeys;
        return false;
    }
    uint32_t h = ruiLastIdx;
    // An unordered comparison (NaN) restarts as well.
    if (h >= uiCount || !(fTime >= AnimationKeys::GetKeyAt(pkKeys, h, ucStride)->m_fTime))
        h = 0;
    uint32_t j = h + 1;
    while (j <= uiCount - 1 && !(fTime <= AnimationKeys::GetKeyAt(pkKeys, j, ucStride)->m_fTime))
    {
        ++h;
        ++j;
    }
    if (j > uiCount - 1)
    {
        // Past the last key: its value, and the hint stays on the last segment.
        ruiLastIdx = uiCount - 2;
        rpk0 = AnimationKeys::GetKeyAt(pkKeys, uiCount - 1, ucStride);
        return false;
    }
    ruiLastIdx = h;
    rpk0 = AnimationKeys::GetKeyAt(pkKeys, h, ucStride);
    rpk1 = AnimationKeys::GetKeyAt(pkKeys, j, ucStride);
    rfU = (fTime - rpk0->m_fTime) / (rpk1->m_fTime - rpk0->m_fTime);
    return true;
}

bool CheckKeyBytes(NifStream& kStream, uint32_t uiCount, uint32_t uiBytesPerKey)
{
    if (kStream.GetInput() && kStream.GetInput()->HasRemaining(uiCount, uiBytesPerKey))
        return true;
    char acWhat[96];
    std::snprintf(acWhat, sizeof(acWhat), "%u animation keys of %u bytes exceed the file",
                  uiCount, uiBytesPerKey);
    kStream.ReportBadData(acWhat);
    return false;
}

// ---- typed array management ---------------------------------------------------------------

template <class K> AnimationKey* CreateArray(uint32_t uiCount)
{
    return uiCount ? new K[uiCount] : nullptr;
}
template <class K> void DeleteArray(AnimationKey* pkKeys)
{
    delete[] static_cast<K*>(pkKeys);
}
template <class K> void CopyOne(AnimationKey* pkDest, const AnimationKey* pkSource)
{
    *static_cast<K*>(pkDest) = *static_cast<const K*>(pkSource);
}

// Float arrays are freed by type without the table, so that Euler keys can always free their
// axes.
void DeleteFloatArray(uint32_t uiType, FloatKey* pkKeys)
{
    if (!pkKeys)
        return;
    switch (uiType)
    {
    case AnimationKeys::BEZKEY:
        delete[] static_cast<BezierFloatKey*>(pkKeys);
        break;
    case AnimationKeys::TCBKEY:
        delete[] static_cast<TCBFloatKey*>(pkKeys);
        break;
    default:
        delete[] pkKeys;
        break;
    }
}

// ---- stream forms of one key --------------------------------------------------------------

void ReadFloats(NifStream& kStream, float* pfValues, uint32_t uiCount)
{
    kStream.ReadValues(pfValues, uiCount);
}

void WriteQuaternion(NifStream& kStream, Quaternion& kQ)
{
    kQ.ZeroTinyComponents();
    const float af[4] = {kQ.w, kQ.x, kQ.y, kQ.z};
    kStream.WriteValues(af, 4);
}

struct FloatIO
{
    using Key = FloatKey;
    static constexpr uint32_t kBytes = 8;
    static void Read(NifStream& s, Key& k)
    {
        float af[2];
        ReadFloats(s, af, 2);
        k.m_fTime = af[0];
        k.m_fValue = af[1];
    }
    static void Write(NifStream& s, Key& k)
    {
        const float af[2] = {k.m_fTime, k.m_fValue};
        s.WriteValues(af, 2);
    }
    static bool Equal(const Key& a, const Key& b)
    {
        return a.m_fTime == b.m_fTime && a.m_fValue == b.m_fValue;
    }
};

struct BezierFloatIO
{
    using Key = BezierFloatKey;
    static constexpr uint32_t kBytes = 16;
    static void Read(NifStream& s, Key& k)
    {
        float af[4];
        ReadFloats(s, af, 4);
        k.m_fTime = af[0];
        k.m_fValue = af[1];
        k.m_fInTan = af[2];
        k.m_fOutTan = af[3];
    }
    static void Write(NifStream& s, Key& k)
    {
        const float af[4] = {k.m_fTime, k.m_fValue, k.m_fInTan, k.m_fOutTan};
        s.WriteValues(af, 4);
    }
    static bool Equal(const Key& a, const Key& b)
    {
        return FloatIO::Equal(a, b) && a.m_fInTan == b.m_fInTan && a.m_fOutTan == b.m_fOutTan;
    }
};

struct TCBFloatIO
{
    using Key = TCBFloatKey;
    static constexpr uint32_t kBytes = 20;
    static void Read(NifStream& s, Key& k)
    {
        float af[5];
        ReadFloats(s, af, 5);
        k.m_fTime = af[0];
        k.m_fValue = af[1];
        k.m_fTension = af[2];
        k.m_fContinuity = af[3];
        k.m_fBias = af[4];
    }
    static void Write(NifStream& s, Key& k)
    {
        const float af[5] = {k.m_fTime, k.m_fValue, k.m_fTension, k.m_fContinuity, k.m_fBias};
        s.WriteValues(af, 5);
    }
    static bool Equal(const Key& a, const Key& b)
    {
        return FloatIO::Equal(a, b) && a.m_fTension == b.m_fTension &&
               a.m_fContinuity == b.m_fContinuity && a.m_fBias == b.m_fBias &&
               a.m_fDS == b.m_fDS && a.m_fDD == b.m_fDD;
    }
};

struct PositionIO
{
    using Key = PositionKey;
    static constexpr uint32_t kBytes = 16;
    static void Read(NifStream& s, Key& k)
    {
        float af[4];
        ReadFloats(s, af, 4);
        k.m_fTime = af[0];
        k.m_kValue = NiPoint3(af[1], af[2], af[3]);
    }
    static void Write(NifStream& s, Key& k)
    {
        const float af[4] = {k.m_fTime, k.m_kValue.x, k.m_kValue.y, k.m_kValue.z};
        s.WriteValues(af, 4);
    }
    static bool Equal(const Key& a, const Key& b)
    {
        return a.m_fTime == b.m_fTime && a.m_kValue == b.m_kValue;
    }
};

struct BezierPositionIO
{
    using Key = BezierPositionKey;
    static constexpr uint32_t kBytes = 40;
    static void Read(NifStream& s, Key& k)
    {
        float af[10];
        ReadFloats(s, af, 10);
        k.m_fTime = af[0];
        k.m_kValue = NiPoint3(af[1], af[2], af[3]);
        k.m_kInTan = NiPoint3(af[4], af[5], af[6]);
        k.m_kOutTan = NiPoint3(af[7], af[8], af[9]);
    }
    static void Write(NifStream& s, Key& k)
    {
        const float af[10] = {k.m_fTime,    k.m_kValue.x,  k.m_kValue.y,  k.m_kValue.z,
                              k.m_kInTan.x, k.m_kInTan.y,  k.m_kInTan.z,  k.m_kOutTan.x,
                              k.m_kOutTan.y, k.m_kOutTan.z};
        s.WriteValues(af, 10);
    }
    static bool Equal(const Key& a, const Key& b)
    {
        return PositionIO::Equal(a, b) && a.m_kInTan == b.m_kInTan && a.m_kOutTan == b.m_kOutTan;
    }
};

struct TCBPositionIO
{
    using Key = TCBPositionKey;
    static constexpr uint32_t kBytes = 28;
    static void Read(NifStream& s, Key& k)
    {
        float af[7];
        ReadFloats(s, af, 7);
        k.m_fTime = af[0];
        k.m_kValue = NiPoint3(af[1], af[2], af[3]);
        k.m_fTension = af[4];
        k.m_fContinuity = af[5];
        k.m_fBias = af[6];
    }
    static void Write(NifStream& s, Key& k)
    {
        const float af[7] = {k.m_fTime,    k.m_kValue.x,    k.m_kValue.y, k.m_kValue.z,
                             k.m_fTension, k.m_fContinuity, k.m_fBias};
        s.WriteValues(af, 7);
    }
    static bool Equal(const Key& a, const Key& b)
    {
        return PositionIO::Equal(a, b) && a.m_fTension == b.m_fTension &&
               a.m_fContinuity == b.m_fContinuity && a.m_fBias == b.m_fBias &&
               a.m_kDS == b.m_kDS && a.m_kDD == b.m_kDD && a.m_kA == b.m_kA && a.m_kB == b.m_kB;
    }
};

struct RotationIO
{
    using Key = RotationKey;
    static constexpr uint32_t kBytes = 20;
    static void Read(NifStream& s, Key& k)
    {
        float af[5];
        ReadFloats(s, af, 5);
        k.m_fTime = af[0];
        k.m_kValue = Quaternion(af[1], af[2], af[3], af[4]);
    }
    static void Write(NifStream& s, Key& k)
    {
        s.WriteValue(k.m_fTime);
        WriteQuaternion(s, k.m_kValue);
    }
    static bool Equal(const Key& a, const Key& b)
    {
        return a.m_fTime == b.m_fTime && a.m_kValue == b.m_kValue;
    }
};

struct BezierRotationIO
{
    using Key = BezierRotationKey;
    static constexpr uint32_t kBytes = 20;
    static void Read(NifStream& s, Key& k) { RotationIO::Read(s, k); }
    static void Write(NifStream& s, Key& k) { RotationIO::Write(s, k); }
    static bool Equal(const Key& a, const Key& b)
    {
        return RotationIO::Equal(a, b) && a.m_kIntermediate == b.m_kIntermediate;
    }
};

struct TCBRotationIO
{
    using Key = TCBRotationKey;
    static constexpr uint32_t kBytes = 32;
    static void Read(NifStream& s, Key& k)
    {
        RotationIO::Read(s, k);
        float af[3];
        ReadFloats(s, af, 3);
        k.m_fTension = af[0];
        k.m_fContinuity = af[1];
        k.m_fBias = af[2];
    }
    static void Write(NifStream& s, Key& k)
    {
        RotationIO::Write(s, k);
        const float af[3] = {k.m_fTension, k.m_fContinuity, k.m_fBias};
        s.WriteValues(af, 3);
    }
    static bool Equal(const Key& a, const Key& b)
    {
        return RotationIO::Equal(a, b) && a.m_fTension == b.m_fTension &&
               a.m_fContinuity == b.m_fContinuity && a.m_fBias == b.m_fBias && a.m_kA == b.m_kA &&
               a.m_kB == b.m_kB;
    }
};

struct ColorIO
{
    using Key = ColorKey;
    static constexpr uint32_t kBytes = 20;
    static void Read(NifStream& s, Key& k)
    {
        float af[5];
        ReadFloats(s, af, 5);
        k.m_fTime = af[0];
        k.m_kValue = NiColorA(af[1], af[2], af[3], af[4]);
    }
    static void Write(NifStream& s, Key& k)
    {
        const float af[5] = {k.m_fTime, k.m_kValue.r, k.m_kValue.g, k.m_kValue.b, k.m_kValue.a};
        s.WriteValues(af, 5);
    }
    static bool Equal(const Key& a, const Key& b)
    {
        return a.m_fTime == b.m_fTime && a.m_kValue == b.m_kValue;
    }
};

struct BoolIO
{
    using Key = BoolKey;
    static constexpr uint32_t kBytes = 5;
    static void Read(NifStream& s, Key& k)
    {
        s.ReadValue(k.m_fTime);
        uint8_t uc = 0;
        s.ReadValue(uc);
        k.m_ucValue = uc ? 1 : 0;
    }
    static void Write(NifStream& s, Key& k)
    {
        s.WriteValue(k.m_fTime);
        s.WriteValue(static_cast<uint8_t>(k.m_ucValue ? 1 : 0));
    }
    static bool Equal(const Key& a, const Key& b)
    {
        return a.m_fTime == b.m_fTime && a.m_ucValue == b.m_ucValue;
    }
};

template <class IO> AnimationKey* LoadArray(NifStream& kStream, uint32_t uiCount)
{
    if (uiCount == 0 || !CheckKeyBytes(kStream, uiCount, IO::kBytes))
        return nullptr;
    typename IO::Key* pkKeys = new typename IO::Key[uiCount];
    for (uint32_t i = 0; i < uiCount; ++i)
        IO::Read(kStream, pkKeys[i]);
    return pkKeys;
}

template <class IO> void SaveArray(NifStream& kStream, AnimationKey* pkKeys, uint32_t uiCount)
{
    typename IO::Key* pkTyped = static_cast<typename IO::Key*>(pkKeys);
    for (uint32_t i = 0; i < uiCount; ++i)
        IO::Write(kStream, pkTyped[i]);
}

template <class IO> bool EqualKeys(const AnimationKey* pkA, const AnimationKey* pkB)
{
    return IO::Equal(*static_cast<const typename IO::Key*>(pkA),
                     *static_cast<const typename IO::Key*>(pkB));
}

AnimationKey* LoadNone(NifStream&, uint32_t)
{
    return nullptr;
}
void SaveNone(NifStream&, AnimationKey*, uint32_t) {}
AnimationKey* CreateNone(uint32_t)
{
    return nullptr;
}
void FillNothing(AnimationKey*, uint32_t, uint8_t) {}
float NoCurvature(AnimationKey*, uint32_t)
{
    return 0.0f;
}

// ---- interpolation ------------------------------------------------------------------------

void InterpolateFloatNone(float, AnimationKey*, AnimationKey*, void*) {}

void InterpolateFloatLinear(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    const float v0 = static_cast<FloatKey*>(pk0)->m_fValue;
    const float v1 = static_cast<FloatKey*>(pk1)->m_fValue;
    *static_cast<float*>(pvResult) = (1.0f - u) * v0 + u * v1;
}

void InterpolateFloatStep(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    *static_cast<float*>(pvResult) =
        u < 1.0f ? static_cast<FloatKey*>(pk0)->m_fValue : static_cast<FloatKey*>(pk1)->m_fValue;
}

float Hermite(float u, float v0, float v1, float fOut, float fIn)
{
    const float d = v1 - v0;
    return v0 + u * (fOut + u * (u * (fOut + fIn - 2.0f * d) + (3.0f * d - (fIn + 2.0f * fOut))));
}

void InterpolateFloatBezier(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    BezierFloatKey* k0 = static_cast<BezierFloatKey*>(pk0);
    BezierFloatKey* k1 = static_cast<BezierFloatKey*>(pk1);
    *static_cast<float*>(pvResult) = Hermite(u, k0->m_fValue, k1->m_fValue, k0->m_fOutTan,
                                             k1->m_fInTan);
}

void InterpolateFloatTCB(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    TCBFloatKey* k0 = static_cast<TCBFloatKey*>(pk0);
    TCBFloatKey* k1 = static_cast<TCBFloatKey*>(pk1);
    *static_cast<float*>(pvResult) = Hermite(u, k0->m_fValue, k1->m_fValue, k0->m_fDD, k1->m_fDS);
}

void InterpolatePositionNone(float, AnimationKey*, AnimationKey*, void* pvResult)
{
    *static_cast<NiPoint3*>(pvResult) = NiPoint3(0.0f, 0.0f, 0.0f);
}

void InterpolatePositionLinear(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    const NiPoint3& v0 = static_cast<PositionKey*>(pk0)->m_kValue;
    const NiPoint3& v1 = static_cast<PositionKey*>(pk1)->m_kValue;
    *static_cast<NiPoint3*>(pvResult) = v0 * (1.0f - u) + v1 * u;
}

void InterpolatePositionStep(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    *static_cast<NiPoint3*>(pvResult) = u < 1.0f ? static_cast<PositionKey*>(pk0)->m_kValue
                                                 : static_cast<PositionKey*>(pk1)->m_kValue;
}

NiPoint3 Cubic(float u, const NiPoint3& p0, const NiPoint3& o, const NiPoint3& a,
               const NiPoint3& b)
{
    return p0 + (o + (a + b * u) * u) * u;
}

void InterpolatePositionBezier(float u, AnimationKey* pk0, AnimationKey*, void* pvResult)
{
    BezierPositionKey* k0 = static_cast<BezierPositionKey*>(pk0);
    *static_cast<NiPoint3*>(pvResult) = Cubic(u, k0->m_kValue, k0->m_kOutTan, k0->m_kA, k0->m_kB);
}

void InterpolatePositionTCB(float u, AnimationKey* pk0, AnimationKey*, void* pvResult)
{
    TCBPositionKey* k0 = static_cast<TCBPositionKey*>(pk0);
    *static_cast<NiPoint3*>(pvResult) = Cubic(u, k0->m_kValue, k0->m_kDD, k0->m_kA, k0->m_kB);
}

void InterpolateRotationNone(float, AnimationKey*, AnimationKey*, void* pvResult)
{
    *static_cast<Quaternion*>(pvResult) = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}

void InterpolateRotationLinear(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    *static_cast<Quaternion*>(pvResult) = Quaternion::Slerp(
        u, static_cast<RotationKey*>(pk0)->m_kValue, static_cast<RotationKey*>(pk1)->m_kValue);
}

void InterpolateRotationStep(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    *static_cast<Quaternion*>(pvResult) = u < 1.0f ? static_cast<RotationKey*>(pk0)->m_kValue
                                                   : static_cast<RotationKey*>(pk1)->m_kValue;
}

void InterpolateRotationBezier(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    BezierRotationKey* k0 = static_cast<BezierRotationKey*>(pk0);
    BezierRotationKey* k1 = static_cast<BezierRotationKey*>(pk1);
    *static_cast<Quaternion*>(pvResult) =
        Quaternion::Squad(u, k0->m_kValue, k0->m_kIntermediate, k1->m_kIntermediate, k1->m_kValue);
}

void InterpolateRotationTCB(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    TCBRotationKey* k0 = static_cast<TCBRotationKey*>(pk0);
    TCBRotationKey* k1 = static_cast<TCBRotationKey*>(pk1);
    *static_cast<Quaternion*>(pvResult) =
        Quaternion::Squad(u, k0->m_kValue, k0->m_kA, k1->m_kB, k1->m_kValue);
}

// The Euler row takes the raw time and only the first key.
void InterpolateRotationEuler(float fTime, AnimationKey* pk0, AnimationKey*, void* pvResult)
{
    EulerRotationKey* pkEuler = static_cast<EulerRotationKey*>(pk0);
    float afAngle[3] = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        if (pkEuler->m_auiNumKeys[i] && pkEuler->m_apkKeys[i])
        {
            afAngle[i] = AnimationKeys::GenerateFloatValue(
                fTime, pkEuler->m_apkKeys[i], pkEuler->m_auiType[i], pkEuler->m_auiNumKeys[i],
                pkEuler->m_auiLastIdx[i], pkEuler->m_aucKeySize[i]);
        }
    }
    const float cx = std::cos(0.5f * afAngle[0]);
    const float sx = std::sin(0.5f * afAngle[0]);
    const float cy = std::cos(0.5f * afAngle[1]);
    const float sy = std::sin(0.5f * afAngle[1]);
    const float cz = std::cos(0.5f * afAngle[2]);
    const float sz = std::sin(0.5f * afAngle[2]);
    *static_cast<Quaternion*>(pvResult) =
        Quaternion(cz * cy * cx + sz * sy * sx, cz * cy * sx - cx * sz * sy,
                   cx * cz * sy + sx * cy * sz, cx * cy * sz - sx * cz * sy);
}

void InterpolateColorNone(float, AnimationKey*, AnimationKey*, void* pvResult)
{
    *static_cast<NiColorA*>(pvResult) = NiColorA(0.0f, 0.0f, 0.0f, 1.0f);
}

void InterpolateColorLinear(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    const NiColorA& v0 = static_cast<ColorKey*>(pk0)->m_kValue;
    const NiColorA& v1 = static_cast<ColorKey*>(pk1)->m_kValue;
    *static_cast<NiColorA*>(pvResult) = v0 * (1.0f - u) + v1 * u;
}

void InterpolateColorStep(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    *static_cast<NiColorA*>(pvResult) =
        u < 1.0f ? static_cast<ColorKey*>(pk0)->m_kValue : static_cast<ColorKey*>(pk1)->m_kValue;
}

void InterpolateBoolNone(float, AnimationKey*, AnimationKey*, void* pvResult)
{
    *static_cast<uint8_t*>(pvResult) = g_bDefaultBool ? 1 : 0;
}

void InterpolateBoolStep(float u, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    *static_cast<uint8_t*>(pvResult) =
        u < 1.0f ? static_cast<BoolKey*>(pk0)->m_ucValue : static_cast<BoolKey*>(pk1)->m_ucValue;
}

// ---- derivatives and curvature of positions ----------------------------------------------

void PositionZeroDerivative(float, AnimationKey*, AnimationKey*, void* pvResult)
{
    *static_cast<NiPoint3*>(pvResult) = NiPoint3(0.0f, 0.0f, 0.0f);
}

void BoolNoDerivative(float, AnimationKey*, AnimationKey*, void* pvResult)
{
    *static_cast<uint8_t*>(pvResult) = g_bDefaultBool ? 1 : 0;
}

void PositionLinearFirst(float, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    *static_cast<NiPoint3*>(pvResult) =
        static_cast<PositionKey*>(pk1)->m_kValue - static_cast<PositionKey*>(pk0)->m_kValue;
}

// The step row's first derivative points from the later key to the earlier one.
void PositionStepFirst(float, AnimationKey* pk0, AnimationKey* pk1, void* pvResult)
{
    *static_cast<NiPoint3*>(pvResult) =
        static_cast<PositionKey*>(pk0)->m_kValue - static_cast<PositionKey*>(pk1)->m_kValue;
}

void PositionBezierFirst(float u, AnimationKey* pk0, AnimationKey*, void* pvResult)
{
    BezierPositionKey* k0 = static_cast<BezierPositionKey*>(pk0);
    *static_cast<NiPoint3*>(pvResult) = k0->m_kOutTan + k0->m_kA * (2.0f * u) + k0->m_kB * (3.0f * u * u);
}

void PositionBezierSecond(float u, AnimationKey* pk0, AnimationKey*, void* pvResult)
{
    BezierPositionKey* k0 = static_cast<BezierPositionKey*>(pk0);
    *static_cast<NiPoint3*>(pvResult) = k0->m_kA * 2.0f + k0->m_kB * (6.0f * u);
}

void PositionTCBFirst(float u, AnimationKey* pk0, AnimationKey*, void* pvResult)
{
    TCBPositionKey* k0 = static_cast<TCBPositionKey*>(pk0);
    *static_cast<NiPoint3*>(pvResult) = k0->m_kDD + k0->m_kA * (2.0f * u) + k0->m_kB * (3.0f * u * u);
}

void PositionTCBSecond(float u, AnimationKey* pk0, AnimationKey*, void* pvResult)
{
    TCBPositionKey* k0 = static_cast<TCBPositionKey*>(pk0);
    *static_cast<NiPoint3*>(pvResult) = k0->m_kA * 2.0f + k0->m_kB * (6.0f * u);
}

template <class K, AnimationKeys::DerivativeFunction First, AnimationKeys::DerivativeFunction Second>
float CubicMaxCurvature(AnimationKey* pkKeys, uint32_t uiCount)
{
    float fMax = 0.0f;
    if (uiCount <= 1)
        return fMax;
    K* pkTyped = static_cast<K*>(pkKeys);
    for (uint32_t i = 0; i + 1 < uiCount; ++i)
    {
        for (uint32_t s = 0; s <= 20; ++s)
        {
            const float u = static_cast<float>(s) * 0.05f;
            NiPoint3 kD1, kD2;
            First(u, &pkTyped[i], &pkTyped[i + 1], &kD1);
            Second(u, &pkTyped[i], &pkTyped[i + 1], &kD2);
            const float c = kD1.Cross(kD2).Length() / kD1.Dot(kD1);
            if (c > fMax)
                fMax = c;
        }
    }
    return fMax;
}

// ---- derived values -----------------------------------------------------------------------

void RotationHemisphere(AnimationKey* pkKeys, uint32_t uiCount, uint8_t ucStride)
{
    for (uint32_t i = 0; i + 1 < uiCount; ++i)
    {
        const Quaternion& q0 = KeyAt<RotationKey>(pkKeys, i, ucStride)->m_kValue;
        Quaternion& q1 = KeyAt<RotationKey>(pkKeys, i + 1, ucStride)->m_kValue;
        if (q0.Dot(q1) < 0.0f)
            q1 = -q1;
    }
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        Quaternion& q = KeyAt<RotationKey>(pkKeys, i, ucStride)->m_kValue;
        if (q.w > 1.0f)
            q.w = 1.0f;
        else if (q.w < -1.0f)
            q.w = -1.0f;
    }
}

void FillRotationBezier(AnimationKey* pkKeys, uint32_t uiCount, uint8_t ucStride)
{
    if (uiCount < 2)
        return;
    RotationHemisphere(pkKeys, uiCount, ucStride);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        BezierRotationKey* pkCur = KeyAt<BezierRotationKey>(pkKeys, i, ucStride);
        const Quaternion& kPrev = KeyAt<RotationKey>(pkKeys, i ? i - 1 : 0, ucStride)->m_kValue;
        const Quaternion& kNext =
            KeyAt<RotationKey>(pkKeys, i + 1 < uiCount ? i + 1 : i, ucStride)->m_kValue;
        pkCur->m_kIntermediate = Quaternion::Intermediate(kPrev, pkCur->m_kValue, kNext);
    }
}

void FillRotationTCB(AnimationKey* pkKeys, uint32_t uiCount, uint8_t ucStride)
{
    if (uiCount < 2)
        return;
    RotationHemisphere(pkKeys, uiCount, ucStride);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        TCBRotationKey* pkCur = KeyAt<TCBRotationKey>(pkKeys, i, ucStride);
        TCBRotationKey* pkPrev = KeyAt<TCBRotationKey>(pkKeys, i ? i - 1 : 0, ucStride);
        TCBRotationKey* pkNext = KeyAt<TCBRotationKey>(pkKeys, i + 1 < uiCount ? i + 1 : i, ucStride);
        const Quaternion& q = pkCur->m_kValue;
        const Quaternion kL1 = (pkPrev->m_kValue.UnitInverse() * q).Log();
        const Quaternion kL2 = (q.UnitInverse() * pkNext->m_kValue).Log();
        const float fW = 1.0f / (pkNext->m_fTime - pkPrev->m_fTime);
        const float fA = (pkCur->m_fTime - pkPrev->m_fTime) * fW;
        const float fB = (pkNext->m_fTime - pkCur->m_fTime) * fW;
        const float fT = 1.0f - pkCur->m_fTension;
        const float fC = pkCur->m_fContinuity;
        const float fBias = pkCur->m_fBias;
        const Quaternion kTD = kL1 * (fA * fT * (1.0f + fC) * (1.0f + fBias)) +
                               kL2 * (fA * fT * (1.0f - fC) * (1.0f - fBias));
        pkCur->m_kA = q * ((kTD - kL2) * 0.5f).Exp();
        const Quaternion kTS = kL1 * (fB * fT * (1.0f - fC) * (1.0f + fBias)) +
                               kL2 * (fB * fT * (1.0f + fC) * (1.0f - fBias));
        pkCur->m_kB = q * ((kL1 - kTS) * 0.5f).Exp();
    }
}

// The TCB tangents of float and position keys, through traits that name the fields.
struct TCBFloatFields
{
    using Key = TCBFloatKey;
    using Value = float;
    static Value& V(Key& k) { return k.m_fValue; }
    static Value& DS(Key& k) { return k.m_fDS; }
    static Value& DD(Key& k) { return k.m_fDD; }
};
struct TCBPositionFields
{
    using Key = TCBPositionKey;
    using Value = NiPoint3;
    static Value& V(Key& k) { return k.m_kValue; }
    static Value& DS(Key& k) { return k.m_kDS; }
    static Value& DD(Key& k) { return k.m_kDD; }
};

template <class F> void FillTCBTangents(AnimationKey* pkKeys, uint32_t uiCount, uint8_t ucStride)
{
    using K = typename F::Key;
    using V = typename F::Value;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        K& kCur = *KeyAt<K>(pkKeys, i, ucStride);
        const V kP = F::V(kCur);
        const V kPrev = i == 0 ? kP * 2.0f - F::V(*KeyAt<K>(pkKeys, 1, ucStride))
                               : F::V(*KeyAt<K>(pkKeys, i - 1, ucStride));
        const V kNext = i + 1 == uiCount ? kP * 2.0f - F::V(*KeyAt<K>(pkKeys, i - 1, ucStride))
                                         : F::V(*KeyAt<K>(pkKeys, i + 1, ucStride));
        float a = 1.0f;
        float b = 1.0f;
        if (i != 0 && i + 1 != uiCount)
        {
            a = kCur.m_fTime - KeyAt<K>(pkKeys, i - 1, ucStride)->m_fTime;
            b = KeyAt<K>(pkKeys, i + 1, ucStride)->m_fTime - kCur.m_fTime;
        }
        const V kD1 = kP - kPrev;
        const V kD2 = kNext - kP;
        const float fT = 1.0f - kCur.m_fTension;
        const float fC = kCur.m_fContinuity;
        const float fB = kCur.m_fBias;
        const V kDS = kD1 * (fT * (1.0f - fC) * (1.0f + fB) * 0.5f) +
                      kD2 * (fT * (1.0f + fC) * (1.0f - fB) * 0.5f);
        const V kDD = kD1 * (fT * (1.0f + fC) * (1.0f + fB) * 0.5f) +
                      kD2 * (fT * (1.0f - fC) * (1.0f - fB) * 0.5f);
        F::DS(kCur) = kDS * (2.0f * a / (a + b));
        F::DD(kCur) = kDD * (2.0f * b / (a + b));
    }
}

void FillFloatTCB(AnimationKey* pkKeys, uint32_t uiCount, uint8_t ucStride)
{
    if (uiCount < 2)
        return;
    FillTCBTangents<TCBFloatFields>(pkKeys, uiCount, ucStride);
}

void CubicCoefficients(const NiPoint3& p0, const NiPoint3& p1, const NiPoint3& o, const NiPoint3& in,
                       NiPoint3& a, NiPoint3& b)
{
    const NiPoint3 d = p1 - p0;
    a = d * 3.0f - o * 2.0f - in;
    b = o + in - d * 2.0f;
}

void FillPositionBezier(AnimationKey* pkKeys, uint32_t uiCount, uint8_t ucStride)
{
    for (uint32_t i = 0; i + 1 < uiCount; ++i)
    {
        BezierPositionKey* k0 = KeyAt<BezierPositionKey>(pkKeys, i, ucStride);
        BezierPositionKey* k1 = KeyAt<BezierPositionKey>(pkKeys, i + 1, ucStride);
        CubicCoefficients(k0->m_kValue, k1->m_kValue, k0->m_kOutTan, k1->m_kInTan, k0->m_kA, k0->m_kB);
    }
}

void FillPositionTCB(AnimationKey* pkKeys, uint32_t uiCount, uint8_t ucStride)
{
    if (uiCount < 2)
        return;
    FillTCBTangents<TCBPositionFields>(pkKeys, uiCount, ucStride);
    for (uint32_t i = 0; i + 1 < uiCount; ++i)
    {
        TCBPositionKey* k0 = KeyAt<TCBPositionKey>(pkKeys, i, ucStride);
        TCBPositionKey* k1 = KeyAt<TCBPositionKey>(pkKeys, i + 1, ucStride);
        CubicCoefficients(k0->m_kValue, k1->m_kValue, k0->m_kDD, k1->m_kDS, k0->m_kA, k0->m_kB);
    }
}

void FillRotationEuler(AnimationKey* pkKeys, uint32_t uiCount, uint8_t)
{
    if (uiCount == 0 || !pkKeys)
        return;
    EulerRotationKey* pkEuler = static_cast<EulerRotationKey*>(pkKeys);
    for (uint32_t i = 0; i < 3; ++i)
    {
        if (!pkEuler->m_auiNumKeys[i] || !pkEuler->m_apkKeys[i])
            continue;
        if (AnimationKeys::FillDerivedValuesFunction pfn =
                AnimationKeys::GetFillDerivedValues(AnimationKeys::FLOATKEY, pkEuler->m_auiType[i]))
            pfn(pkEuler->m_apkKeys[i], pkEuler->m_auiNumKeys[i], pkEuler->m_aucKeySize[i]);
    }
}

// ---- key insertion ------------------------------------------------------------------------

template <class K> void SetSampledValue(K& kKey, float fTime, AnimationKey* pkOld, uint32_t uiType,
                                        uint32_t uiCount);

template <> void SetSampledValue<FloatKey>(FloatKey& k, float t, AnimationKey* p, uint32_t uiType, uint32_t n)
{
    k.m_fValue = AnimationKeys::SampleFloatKeys(t, p, uiType, n, AnimationKeys::GetFloatKeySize(uiType));
}
template <> void SetSampledValue<PositionKey>(PositionKey& k, float t, AnimationKey* p, uint32_t uiType, uint32_t n)
{
    k.m_kValue = AnimationKeys::SamplePositionKeys(t, p, uiType, n, AnimationKeys::GetPositionKeySize(uiType));
}
template <> void SetSampledValue<RotationKey>(RotationKey& k, float t, AnimationKey* p, uint32_t uiType, uint32_t n)
{
    k.m_kValue = AnimationKeys::SampleRotationKeys(t, p, uiType, n, AnimationKeys::GetRotationKeySize(uiType));
}
template <> void SetSampledValue<ColorKey>(ColorKey& k, float t, AnimationKey* p, uint32_t uiType, uint32_t n)
{
    k.m_kValue = AnimationKeys::SampleColorKeys(t, p, uiType, n, AnimationKeys::GetColorKeySize(uiType));
}
template <> void SetSampledValue<BoolKey>(BoolKey& k, float t, AnimationKey* p, uint32_t uiType, uint32_t n)
{
    k.m_ucValue = AnimationKeys::SampleBoolKeys(t, p, uiType, n, AnimationKeys::GetBoolKeySize(uiType)) ? 1 : 0;
}

// Family fields of a new key; Bezier keys split the segment so that the curve keeps its shape.
template <class K> void InitInsertedKey(K*, uint32_t, uint32_t) {}

struct BezierFloatFields
{
    using Key = BezierFloatKey;
    using Value = float;
    static Value& V(Key& k) { return k.m_fValue; }
    static Value& In(Key& k) { return k.m_fInTan; }
    static Value& Out(Key& k) { return k.m_fOutTan; }
};
struct BezierPositionFields
{
    using Key = BezierPositionKey;
    using Value = NiPoint3;
    static Value& V(Key& k) { return k.m_kValue; }
    static Value& In(Key& k) { return k.m_kInTan; }
    static Value& Out(Key& k) { return k.m_kOutTan; }
};

template <class F> void SplitBezier(typename F::Key* pkKeys, uint32_t uiPos, uint32_t uiNewCount)
{
    using V = typename F::Value;
    typename F::Key& kNew = pkKeys[uiPos];
    F::In(kNew) = V{};
    F::Out(kNew) = V{};
    if (uiPos == 0 || uiPos + 1 == uiNewCount)
        return;
    typename F::Key& kP = pkKeys[uiPos - 1];
    typename F::Key& kS = pkKeys[uiPos + 1];
    const float r = 1.0f / (kS.m_fTime - kP.m_fTime);
    const float u = (kNew.m_fTime - kP.m_fTime) * r;
    const V O = F::Out(kP);
    const V I = F::In(kS);
    const V d = F::V(kS) - F::V(kP);
    const V g = (O + ((O + I - d * 2.0f) * (3.0f * u) + (d * 3.0f - O * 2.0f - I) * 2.0f) * u) * r;
    F::In(kNew) = g * (kNew.m_fTime - kP.m_fTime);
    F::Out(kNew) = g * (kS.m_fTime - kNew.m_fTime);
    F::Out(kP) = O * u;
    F::In(kS) = I * (1.0f - u);
}

template <> void InitInsertedKey<BezierFloatKey>(BezierFloatKey* pkKeys, uint32_t uiPos, uint32_t n)
{
    SplitBezier<BezierFloatFields>(pkKeys, uiPos, n);
}
template <> void InitInsertedKey<BezierPositionKey>(BezierPositionKey* pkKeys, uint32_t uiPos, uint32_t n)
{
    SplitBezier<BezierPositionFields>(pkKeys, uiPos, n);
}
template <> void InitInsertedKey<TCBFloatKey>(TCBFloatKey* pkKeys, uint32_t uiPos, uint32_t)
{
    pkKeys[uiPos].m_fTension = pkKeys[uiPos].m_fContinuity = pkKeys[uiPos].m_fBias = 0.0f;
}
template <> void InitInsertedKey<TCBPositionKey>(TCBPositionKey* pkKeys, uint32_t uiPos, uint32_t)
{
    pkKeys[uiPos].m_fTension = pkKeys[uiPos].m_fContinuity = pkKeys[uiPos].m_fBias = 0.0f;
}
template <> void InitInsertedKey<TCBRotationKey>(TCBRotationKey* pkKeys, uint32_t uiPos, uint32_t)
{
    pkKeys[uiPos].m_fTension = pkKeys[uiPos].m_fContinuity = pkKeys[uiPos].m_fBias = 0.0f;
}

// Base is the key struct whose value the sampler fills (FloatKey, PositionKey, ...).
template <class K, class Base, uint32_t Content, uint32_t Type>
bool InsertKeyT(float fTime, AnimationKey*& rpkKeys, uint32_t& ruiCount)
{
    uint32_t uiPos = 0;
    if (!AnimationKeys::FindInsertPosition(fTime, rpkKeys, ruiCount, uiPos, sizeof(K)))
        return false;
    K* pkOld = static_cast<K*>(rpkKeys);
    const uint32_t uiNew = ruiCount + 1;
    K* pkNew = new K[uiNew];
    for (uint32_t i = 0; i < uiPos; ++i)
        pkNew[i] = pkOld[i];
    for (uint32_t i = uiPos; i < ruiCount; ++i)
        pkNew[i + 1] = pkOld[i];
    pkNew[uiPos].m_fTime = fTime;
    SetSampledValue<Base>(pkNew[uiPos], fTime, rpkKeys, Type, ruiCount);
    InitInsertedKey<K>(pkNew, uiPos, uiNew);
    delete[] pkOld;
    rpkKeys = pkNew;
    ruiCount = uiNew;
    if (AnimationKeys::FillDerivedValuesFunction pfn = AnimationKeys::GetFillDerivedValues(Content, Type))
        pfn(rpkKeys, ruiCount, sizeof(K));
    return true;
}

bool InsertEulerKey(float fTime, AnimationKey*& rpkKeys, uint32_t& ruiCount)
{
    if (ruiCount == 0 || !rpkKeys)
    {
        delete[] static_cast<EulerRotationKey*>(rpkKeys);
        rpkKeys = new EulerRotationKey[1];
        ruiCount = 1;
    }
    EulerRotationKey* pkEuler = static_cast<EulerRotationKey*>(rpkKeys);
    bool bInserted = false;
    for (uint32_t i = 0; i < 3; ++i)
    {
        if (!pkEuler->m_auiNumKeys[i] || !pkEuler->m_apkKeys[i])
            continue;
        AnimationKeys::InsertKeyFunction pfn =
            AnimationKeys::GetInsertKey(AnimationKeys::FLOATKEY, pkEuler->m_auiType[i]);
        if (!pfn)
            continue;
        AnimationKey* pkAxis = pkEuler->m_apkKeys[i];
        if (pfn(fTime, pkAxis, pkEuler->m_auiNumKeys[i]))
            bInserted = true;
        pkEuler->m_apkKeys[i] = static_cast<FloatKey*>(pkAxis);
        pkEuler->m_auiLastIdx[i] = 0;
    }
    return bInserted;
}

// ---- Euler keys: copy, compare, stream ----------------------------------------------------

FloatKey* CopyFloatTrack(uint32_t uiType, const FloatKey* pkSource, uint32_t uiCount)
{
    AnimationKeys::CreateKeyArrayFunction pfnCreate =
        AnimationKeys::GetCreateKeyArray(AnimationKeys::FLOATKEY, uiType);
    AnimationKeys::CopyKeyFunction pfnCopy = AnimationKeys::GetCopyKey(AnimationKeys::FLOATKEY, uiType);
    const uint8_t ucStride = AnimationKeys::GetFloatKeySize(uiType);
    if (!pfnCreate || !pfnCopy || !pkSource || uiCount == 0)
        return nullptr;
    AnimationKey* pkCopy = pfnCreate(uiCount);
    if (!pkCopy)
        return nullptr;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        pfnCopy(AnimationKeys::GetKeyAt(pkCopy, i, ucStride),
                AnimationKeys::GetKeyAt(const_cast<FloatKey*>(pkSource), i, ucStride));
    }
    return static_cast<FloatKey*>(pkCopy);
}

void CopyEulerKey(AnimationKey* pkDest, const AnimationKey* pkSource)
{
    EulerRotationKey* pkD = static_cast<EulerRotationKey*>(pkDest);
    const EulerRotationKey* pkS = static_cast<const EulerRotationKey*>(pkSource);
    if (pkD == pkS)
        return;
    for (uint32_t i = 0; i < 3; ++i)
    {
        DeleteFloatArray(pkD->m_auiType[i], pkD->m_apkKeys[i]);
        pkD->m_apkKeys[i] = CopyFloatTrack(pkS->m_auiType[i], pkS->m_apkKeys[i], pkS->m_auiNumKeys[i]);
        pkD->m_auiNumKeys[i] = pkD->m_apkKeys[i] ? pkS->m_auiNumKeys[i] : 0;
        pkD->m_auiType[i] = pkS->m_auiType[i];
        pkD->m_aucKeySize[i] = pkS->m_aucKeySize[i];
    }
}

bool EqualEulerKeys(const AnimationKey* pkA, const AnimationKey* pkB)
{
    const EulerRotationKey* a = static_cast<const EulerRotationKey*>(pkA);
    const EulerRotationKey* b = static_cast<const EulerRotationKey*>(pkB);
    for (uint32_t i = 0; i < 3; ++i)
    {
        if (a->m_auiNumKeys[i] != b->m_auiNumKeys[i] || a->m_auiType[i] != b->m_auiType[i] ||
            a->m_aucKeySize[i] != b->m_aucKeySize[i])
            return false;
        if (a->m_auiNumKeys[i] == 0)
            continue;
        AnimationKeys::KeysEqualFunction pfn =
            AnimationKeys::GetKeysEqual(AnimationKeys::FLOATKEY, a->m_auiType[i]);
        if (!pfn || !a->m_apkKeys[i] || !b->m_apkKeys[i])
            return a->m_apkKeys[i] == b->m_apkKeys[i];
        for (uint32_t k = 0; k < a->m_auiNumKeys[i]; ++k)
        {
            if (!pfn(AnimationKeys::GetKeyAt(a->m_apkKeys[i], k, a->m_aucKeySize[i]),
                     AnimationKeys::GetKeyAt(b->m_apkKeys[i], k, b->m_aucKeySize[i])))
                return false;
        }
    }
    return true;
}

AnimationKey* LoadEulerKeys(NifStream& kStream, uint32_t uiCount)
{
    // Each Euler key holds at least its three axis counts.
    if (uiCount == 0 || !CheckKeyBytes(kStream, uiCount, 12))
        return nullptr;
    EulerRotationKey* pkKeys = new EulerRotationKey[uiCount];
    for (uint32_t k = 0; k < uiCount && !kStream.HasLoadFailed(); ++k)
    {
        if (kStream.GetFileVersion() < kVersionEulerPrefixDropped)
        {
            uint32_t uiIgnored = 0;
            kStream.ReadValue(uiIgnored);
        }
        for (uint32_t i = 0; i < 3; ++i)
        {
            uint32_t uiAxisCount = 0;
            kStream.ReadValue(uiAxisCount);
            if (uiAxisCount == 0)
                continue;
            uint32_t uiType = 0;
            kStream.ReadValue(uiType);
            if (uiType == AnimationKeys::EULERKEY ||
                !AnimationKeys::IsLoadableType(AnimationKeys::FLOATKEY, uiType))
            {
                kStream.ReportBadData("an Euler rotation axis has an unknown key type");
                return pkKeys;
            }
            AnimationKey* pkAxis =
                AnimationKeys::GetLoadKeys(AnimationKeys::FLOATKEY, uiType)(kStream, uiAxisCount);
            if (AnimationKeys::FillDerivedValuesFunction pfn =
                    AnimationKeys::GetFillDerivedValues(AnimationKeys::FLOATKEY, uiType))
            {
                if (pkAxis)
                    pfn(pkAxis, uiAxisCount, AnimationKeys::GetFloatKeySize(uiType));
            }
            pkKeys[k].m_apkKeys[i] = static_cast<FloatKey*>(pkAxis);
            pkKeys[k].m_auiNumKeys[i] = pkAxis ? uiAxisCount : 0;
            pkKeys[k].m_auiType[i] = uiType;
            pkKeys[k].m_aucKeySize[i] = pkAxis ? AnimationKeys::GetFloatKeySize(uiType) : 0;
        }
    }
    return pkKeys;
}

void SaveEulerKeys(NifStream& kStream, AnimationKey* pkKeys, uint32_t uiCount)
{
    EulerRotationKey* pkEuler = static_cast<EulerRotationKey*>(pkKeys);
    for (uint32_t k = 0; k < uiCount; ++k)
    {
        for (uint32_t i = 0; i < 3; ++i)
        {
            const uint32_t uiAxisCount = pkEuler[k].m_apkKeys[i] ? pkEuler[k].m_auiNumKeys[i] : 0;
            kStream.WriteValue(uiAxisCount);
            if (uiAxisCount == 0)
                continue;
            kStream.WriteValue(pkEuler[k].m_auiType[i]);
            if (AnimationKeys::SaveKeysFunction pfn =
                    AnimationKeys::GetSaveKeys(AnimationKeys::FLOATKEY, pkEuler[k].m_auiType[i]))
                pfn(kStream, pkEuler[k].m_apkKeys[i], uiAxisCount);
        }
    }
}

// ---- row registration --------------------------------------------------------------------

template <class K, class IO>
void FillCommon(Row& kRow, bool bNone)
{
    kRow.ucKeySize = sizeof(K);
    kRow.pfnDelete = &DeleteArray<K>;
    kRow.pfnCreate = bNone ? &CreateNone : &CreateArray<K>;
    kRow.pfnCopy = &CopyOne<K>;
    kRow.pfnSave = bNone ? &SaveNone : &SaveArray<IO>;
    kRow.pfnEqual = &EqualKeys<IO>;
    kRow.pfnLoad = bNone ? &LoadNone : &LoadArray<IO>;
    kRow.pfnFillDerived = nullptr;
    kRow.pfnInsert = nullptr;
    kRow.pfnSecond = nullptr;
    kRow.pfnFirst = nullptr;
    kRow.pfnInterpolate = nullptr;
    kRow.pfnMaxCurvature = nullptr;
}

Row* BeginRegistration(uint32_t uiContent, uint32_t uiType)
{
    Row* pkRow = FindRow(uiContent, uiType);
    if (pkRow->bRegistered)
        return nullptr;
    pkRow->bRegistered = true;
    return pkRow;
}

using AK = AnimationKeys;
} // namespace

// ---- EulerRotationKey ------------------------------------------------------------------------

EulerRotationKey::~EulerRotationKey()
{
    FreeAxes();
}

void EulerRotationKey::SetAxes(FloatKey* pkX, uint32_t uiNumX, uint32_t uiTypeX, FloatKey* pkY,
                               uint32_t uiNumY, uint32_t uiTypeY, FloatKey* pkZ, uint32_t uiNumZ,
                               uint32_t uiTypeZ)
{
    FreeAxes();
    FloatKey* apk[3] = {pkX, pkY, pkZ};
    const uint32_t auiNum[3] = {uiNumX, uiNumY, uiNumZ};
    const uint32_t auiType[3] = {uiTypeX, uiTypeY, uiTypeZ};
    for (uint32_t i = 0; i < 3; ++i)
    {
        m_apkKeys[i] = apk[i];
        m_auiNumKeys[i] = apk[i] ? auiNum[i] : 0;
        m_auiType[i] = auiType[i];
        m_aucKeySize[i] = m_auiNumKeys[i] ? AnimationKeys::GetFloatKeySize(auiType[i]) : 0;
        m_auiLastIdx[i] = 0;
    }
}

void EulerRotationKey::FreeAxes()
{
    for (uint32_t i = 0; i < 3; ++i)
    {
        DeleteFloatArray(m_auiType[i], m_apkKeys[i]);
        m_apkKeys[i] = nullptr;
        m_auiNumKeys[i] = 0;
        m_auiType[i] = 0;
    }
}

void EulerRotationKey::ReplaceAxisKeys(uint32_t uiAxis, uint32_t uiCount, FloatKey* pkKeys)
{
    if (uiAxis >= 3)
        return;
    if (m_apkKeys[uiAxis] != pkKeys)
        DeleteFloatArray(m_auiType[uiAxis], m_apkKeys[uiAxis]);
    m_apkKeys[uiAxis] = pkKeys;
    m_auiNumKeys[uiAxis] = pkKeys ? uiCount : 0;
    m_auiLastIdx[uiAxis] = 0;
}

void EulerRotationKey::SetType(uint32_t uiAxis, uint32_t uiType)
{
    m_auiType[uiAxis] = uiType;
    m_aucKeySize[uiAxis] = AnimationKeys::GetFloatKeySize(uiType);
    m_auiLastIdx[uiAxis] = 0;
}

// ---- registration ----------------------------------------------------------------------------

bool AnimationKeys::RegisterFloatKeys()
{
    Row* r = BeginRegistration(FLOATKEY, NOINTERP);
    if (!r)
        return false;
    FillCommon<FloatKey, FloatIO>(*r, true);
    r->pfnFillDerived = &FillNothing;
    r->pfnInterpolate = &InterpolateFloatNone;
    return true;
}

bool AnimationKeys::RegisterLinearFloatKeys()
{
    Row* r = BeginRegistration(FLOATKEY, LINKEY);
    if (!r)
        return false;
    FillCommon<FloatKey, FloatIO>(*r, false);
    r->pfnFillDerived = &FillNothing;
    r->pfnInsert = &InsertKeyT<FloatKey, FloatKey, FLOATKEY, LINKEY>;
    r->pfnInterpolate = &InterpolateFloatLinear;
    return true;
}

bool AnimationKeys::RegisterBezierFloatKeys()
{
    Row* r = BeginRegistration(FLOATKEY, BEZKEY);
    if (!r)
        return false;
    FillCommon<BezierFloatKey, BezierFloatIO>(*r, false);
    r->pfnFillDerived = &FillNothing;
    r->pfnInsert = &InsertKeyT<BezierFloatKey, FloatKey, FLOATKEY, BEZKEY>;
    r->pfnInterpolate = &InterpolateFloatBezier;
    return true;
}

bool AnimationKeys::RegisterTCBFloatKeys()
{
    Row* r = BeginRegistration(FLOATKEY, TCBKEY);
    if (!r)
        return false;
    FillCommon<TCBFloatKey, TCBFloatIO>(*r, false);
    r->pfnFillDerived = &FillFloatTCB;
    r->pfnInsert = &InsertKeyT<TCBFloatKey, FloatKey, FLOATKEY, TCBKEY>;
    r->pfnInterpolate = &InterpolateFloatTCB;
    return true;
}

bool AnimationKeys::RegisterStepFloatKeys()
{
    Row* r = BeginRegistration(FLOATKEY, STEPKEY);
    if (!r)
        return false;
    FillCommon<FloatKey, FloatIO>(*r, false);
    r->pfnFillDerived = &FillNothing;
    r->pfnInsert = &InsertKeyT<FloatKey, FloatKey, FLOATKEY, STEPKEY>;
    r->pfnInterpolate = &InterpolateFloatStep;
    return true;
}

bool AnimationKeys::RegisterPositionKeys()
{
    Row* r = BeginRegistration(POSKEY, NOINTERP);
    if (!r)
        return false;
    FillCommon<PositionKey, PositionIO>(*r, true);
    r->pfnFillDerived = &FillNothing;
    r->pfnInterpolate = &InterpolatePositionNone;
    r->pfnFirst = &PositionZeroDerivative;
    r->pfnSecond = &PositionZeroDerivative;
    r->pfnMaxCurvature = &NoCurvature;
    return true;
}

bool AnimationKeys::RegisterLinearPositionKeys()
{
    Row* r = BeginRegistration(POSKEY, LINKEY);
    if (!r)
        return false;
    FillCommon<PositionKey, PositionIO>(*r, false);
    r->pfnFillDerived = &FillNothing;
    r->pfnInsert = &InsertKeyT<PositionKey, PositionKey, POSKEY, LINKEY>;
    r->pfnInterpolate = &InterpolatePositionLinear;
    r->pfnFirst = &PositionLinearFirst;
    r->pfnSecond = &PositionZeroDerivative;
    r->pfnMaxCurvature = &NoCurvature;
    return true;
}

bool AnimationKeys::RegisterBezierPositionKeys()
{
    Row* r = BeginRegistration(POSKEY, BEZKEY);
    if (!r)
        return false;
    FillCommon<BezierPositionKey, BezierPositionIO>(*r, false);
    r->pfnFillDerived = &FillPositionBezier;
    r->pfnInsert = &InsertKeyT<BezierPositionKey, PositionKey, POSKEY, BEZKEY>;
    r->pfnInterpolate = &InterpolatePositionBezier;
    r->pfnFirst = &PositionBezierFirst;
    r->pfnSecond = &PositionBezierSecond;
    r->pfnMaxCurvature =
        &CubicMaxCurvature<BezierPositionKey, &PositionBezierFirst, &PositionBezierSecond>;
    return true;
}

bool AnimationKeys::RegisterTCBPositionKeys()
{
    Row* r = BeginRegistration(POSKEY, TCBKEY);
    if (!r)
        return false;
    FillCommon<TCBPositionKey, TCBPositionIO>(*r, false);
    r->pfnFillDerived = &FillPositionTCB;
    r->pfnInsert = &InsertKeyT<TCBPositionKey, PositionKey, POSKEY, TCBKEY>;
    r->pfnInterpolate = &InterpolatePositionTCB;
    r->pfnFirst = &PositionTCBFirst;
    r->pfnSecond = &PositionTCBSecond;
    r->pfnMaxCurvature = &CubicMaxCurvature<TCBPositionKey, &PositionTCBFirst, &PositionTCBSecond>;
    return true;
}

bool AnimationKeys::RegisterStepPositionKeys()
{
    Row* r = BeginRegistration(POSKEY, STEPKEY);
    if (!r)
        return false;
    FillCommon<PositionKey, PositionIO>(*r, false);
    r->pfnFillDerived = &FillNothing;
    r->pfnInsert = &InsertKeyT<PositionKey, PositionKey, POSKEY, STEPKEY>;
    r->pfnInterpolate = &InterpolatePositionStep;
    r->pfnFirst = &PositionStepFirst;
    r->pfnSecond = &PositionZeroDerivative;
    r->pfnMaxCurvature = &NoCurvature;
    return true;
}

bool AnimationKeys::RegisterRotationKeys()
{
    Row* r = BeginRegistration(ROTKEY, NOINTERP);
    if (!r)
        return false;
    FillCommon<RotationKey, RotationIO>(*r, true);
    r->pfnFillDerived = &RotationHemisphere;
    r->pfnInterpolate = &InterpolateRotationNone;
    return true;
}

bool AnimationKeys::RegisterLinearRotationKeys()
{
    Row* r = BeginRegistration(ROTKEY, LINKEY);
    if (!r)
        return false;
    FillCommon<RotationKey, RotationIO>(*r, false);
    r->pfnFillDerived = &RotationHemisphere;
    r->pfnInsert = &InsertKeyT<RotationKey, RotationKey, ROTKEY, LINKEY>;
    r->pfnInterpolate = &InterpolateRotationLinear;
    return true;
}

bool AnimationKeys::RegisterBezierRotationKeys()
{
    Row* r = BeginRegistration(ROTKEY, BEZKEY);
    if (!r)
        return false;
    FillCommon<BezierRotationKey, BezierRotationIO>(*r, false);
    r->pfnFillDerived = &FillRotationBezier;
    r->pfnInsert = &InsertKeyT<BezierRotationKey, RotationKey, ROTKEY, BEZKEY>;
    r->pfnInterpolate = &InterpolateRotationBezier;
    return true;
}

bool AnimationKeys::RegisterTCBRotationKeys()
{
    Row* r = BeginRegistration(ROTKEY, TCBKEY);
    if (!r)
        return false;
    FillCommon<TCBRotationKey, TCBRotationIO>(*r, false);
    r->pfnFillDerived = &FillRotationTCB;
    r->pfnInsert = &InsertKeyT<TCBRotationKey, RotationKey, ROTKEY, TCBKEY>;
    r->pfnInterpolate = &InterpolateRotationTCB;
    return true;
}

bool AnimationKeys::RegisterEulerRotationKeys()
{
    Row* r = BeginRegistration(ROTKEY, EULERKEY);
    if (!r)
        return false;
    r->ucKeySize = sizeof(EulerRotationKey);
    r->pfnFillDerived = &FillRotationEuler;
    r->pfnInsert = &InsertEulerKey;
    r->pfnDelete = &DeleteArray<EulerRotationKey>;
    r->pfnCreate = &CreateArray<EulerRotationKey>;
    r->pfnCopy = &CopyEulerKey;
    r->pfnSave = &SaveEulerKeys;
    r->pfnEqual = &EqualEulerKeys;
    r->pfnSecond = nullptr;
    r->pfnFirst = nullptr;
    r->pfnInterpolate = &InterpolateRotationEuler;
    r->pfnMaxCurvature = nullptr;
    r->pfnLoad = &LoadEulerKeys;
    return true;
}

bool AnimationKeys::RegisterStepRotationKeys()
{
    Row* r = BeginRegistration(ROTKEY, STEPKEY);
    if (!r)
        return false;
    FillCommon<RotationKey, RotationIO>(*r, false);
    r->pfnFillDerived = &RotationHemisphere;
    r->pfnInsert = &InsertKeyT<RotationKey, RotationKey, ROTKEY, STEPKEY>;
    r->pfnInterpolate = &InterpolateRotationStep;
    return true;
}

bool AnimationKeys::RegisterColorKeys()
{
    Row* r = BeginRegistration(COLORKEY, NOINTERP);
    if (!r)
        return false;
    FillCommon<ColorKey, ColorIO>(*r, true);
    r->pfnInterpolate = &InterpolateColorNone;
    return true;
}

bool AnimationKeys::RegisterLinearColorKeys()
{
    Row* r = BeginRegistration(COLORKEY, LINKEY);
    if (!r)
        return false;
    FillCommon<ColorKey, ColorIO>(*r, false);
    r->pfnInsert = &InsertKeyT<ColorKey, ColorKey, COLORKEY, LINKEY>;
    r->pfnInterpolate = &InterpolateColorLinear;
    return true;
}

bool AnimationKeys::RegisterStepColorKeys()
{
    Row* r = BeginRegistration(COLORKEY, STEPKEY);
    if (!r)
        return false;
    FillCommon<ColorKey, ColorIO>(*r, false);
    r->pfnInsert = &InsertKeyT<ColorKey, ColorKey, COLORKEY, STEPKEY>;
    r->pfnInterpolate = &InterpolateColorStep;
    return true;
}

bool AnimationKeys::RegisterBoolKeys()
{
    Row* r = BeginRegistration(BOOLKEY, NOINTERP);
    if (!r)
        return false;
    FillCommon<BoolKey, BoolIO>(*r, true);
    r->pfnFillDerived = &FillNothing;
    r->pfnInterpolate = &InterpolateBoolNone;
    r->pfnFirst = &BoolNoDerivative;
    r->pfnSecond = &BoolNoDerivative;
    r->pfnMaxCurvature = &NoCurvature;
    return true;
}

bool AnimationKeys::RegisterStepBoolKeys()
{
    Row* r = BeginRegistration(BOOLKEY, STEPKEY);
    if (!r)
        return false;
    FillCommon<BoolKey, BoolIO>(*r, false);
    r->pfnFillDerived = &FillNothing;
    r->pfnInsert = &InsertKeyT<BoolKey, BoolKey, BOOLKEY, STEPKEY>;
    r->pfnInterpolate = &InterpolateBoolStep;
    return true;
}

void AnimationKeys::RegisterAllKeys()
{
    RegisterFloatKeys();
    RegisterLinearFloatKeys();
    RegisterBezierFloatKeys();
    RegisterTCBFloatKeys();
    RegisterStepFloatKeys();
    RegisterPositionKeys();
    RegisterLinearPositionKeys();
    RegisterBezierPositionKeys();
    RegisterTCBPositionKeys();
    RegisterStepPositionKeys();
    RegisterRotationKeys();
    RegisterLinearRotationKeys();
    RegisterBezierRotationKeys();
    RegisterTCBRotationKeys();
    RegisterEulerRotationKeys();
    RegisterStepRotationKeys();
    RegisterColorKeys();
    RegisterLinearColorKeys();
    RegisterStepColorKeys();
    RegisterBoolKeys();
    RegisterStepBoolKeys();
}

// ---- table access ----------------------------------------------------------------------------

uint8_t AnimationKeys::GetKeySize(uint32_t uiContent, uint32_t uiType)
{
    const Row* pkRow = FindRow(uiContent, uiType);
    return pkRow ? pkRow->ucKeySize : 0;
}

void AnimationKeys::SetKeySize(uint32_t uiContent, uint32_t uiType, uint8_t ucSize)
{
    if (Row* pkRow = FindRow(uiContent, uiType))
        pkRow->ucKeySize = ucSize;
}

#define TAMBER_KEY_COLUMN_IMPL(Name, Type, Field)                                                  \
    AnimationKeys::Type AnimationKeys::Get##Name(uint32_t uiContent, uint32_t uiType)              \
    {                                                                                              \
        const Row* pkRow = FindRow(uiContent, uiType);                                             \
        return pkRow ? pkRow->Field : nullptr;                                                     \
    }                                                                                              \
    void AnimationKeys::Set##Name(uint32_t uiContent, uint32_t uiType, Type pfn)                   \
    {                                                                                              \
        if (Row* pkRow = FindRow(uiContent, uiType))                                               \
            pkRow->Field = pfn;                                                                    \
    }
TAMBER_KEY_COLUMN_IMPL(FillDerivedValues, FillDerivedValuesFunction, pfnFillDerived)
TAMBER_KEY_COLUMN_IMPL(InsertKey, InsertKeyFunction, pfnInsert)
TAMBER_KEY_COLUMN_IMPL(DeleteKeyArray, DeleteKeyArrayFunction, pfnDelete)
TAMBER_KEY_COLUMN_IMPL(CreateKeyArray, CreateKeyArrayFunction, pfnCreate)
TAMBER_KEY_COLUMN_IMPL(CopyKey, CopyKeyFunction, pfnCopy)
TAMBER_KEY_COLUMN_IMPL(SaveKeys, SaveKeysFunction, pfnSave)
TAMBER_KEY_COLUMN_IMPL(KeysEqual, KeysEqualFunction, pfnEqual)
TAMBER_KEY_COLUMN_IMPL(SecondDerivative, DerivativeFunction, pfnSecond)
TAMBER_KEY_COLUMN_IMPL(FirstDerivative, DerivativeFunction, pfnFirst)
TAMBER_KEY_COLUMN_IMPL(Interpolate, InterpolateFunction, pfnInterpolate)
TAMBER_KEY_COLUMN_IMPL(MaxCurvature, MaxCurvatureFunction, pfnMaxCurvature)
TAMBER_KEY_COLUMN_IMPL(LoadKeys, LoadKeysFunction, pfnLoad)
#undef TAMBER_KEY_COLUMN_IMPL

bool AnimationKeys::IsLoadableType(uint32_t uiContent, uint32_t uiType)
{
    const Row* pkRow = FindRow(uiContent, uiType);
    return pkRow && pkRow->ucKeySize && pkRow->pfnLoad;
}

uint32_t AnimationKeys::GetStreamKeySize(uint32_t uiContent, uint32_t uiType)
{
    if (uiType == NOINTERP || uiType == EULERKEY)
        return 0;
    switch (uiContent)
    {
    case FLOATKEY:
        return uiType == BEZKEY ? 16 : uiType == TCBKEY ? 20 : 8;
    case POSKEY:
        return uiType == BEZKEY ? 40 : uiType == TCBKEY ? 28 : 16;
    case ROTKEY:
        return uiType == TCBKEY ? 32 : 20;
    case COLORKEY:
        return 20;
    case BOOLKEY:
        return 5;
    default:
        return 0;
    }
}

void AnimationKeys::DeleteKeys(uint32_t uiContent, uint32_t uiType, AnimationKey* pkKeys)
{
    if (!pkKeys)
        return;
    switch (uiContent)
    {
    case FLOATKEY:
        DeleteFloatArray(uiType, static_cast<FloatKey*>(pkKeys));
        return;
    case POSKEY:
        if (uiType == BEZKEY)
            delete[] static_cast<BezierPositionKey*>(pkKeys);
        else if (uiType == TCBKEY)
            delete[] static_cast<TCBPositionKey*>(pkKeys);
        else
            delete[] static_cast<PositionKey*>(pkKeys);
        return;
    case ROTKEY:
        if (uiType == BEZKEY)
            delete[] static_cast<BezierRotationKey*>(pkKeys);
        else if (uiType == TCBKEY)
            delete[] static_cast<TCBRotationKey*>(pkKeys);
        else if (uiType == EULERKEY)
            delete[] static_cast<EulerRotationKey*>(pkKeys);
        else
            delete[] static_cast<RotationKey*>(pkKeys);
        return;
    case COLORKEY:
        delete[] static_cast<ColorKey*>(pkKeys);
        return;
    case BOOLKEY:
        delete[] static_cast<BoolKey*>(pkKeys);
        return;
    default:
        return;
    }
}

// ---- defaults --------------------------------------------------------------------------------

float AnimationKeys::GetDefaultFloat()
{
    return g_fDefaultFloat;
}
void AnimationKeys::SetDefaultFloat(float fValue)
{
    g_fDefaultFloat = fValue;
}
const NiPoint3& AnimationKeys::GetDefaultPosition()
{
    return g_kDefaultPosition;
}
void AnimationKeys::SetDefaultPosition(const NiPoint3& kValue)
{
    g_kDefaultPosition = kValue;
}
const Quaternion& AnimationKeys::GetDefaultRotation()
{
    return g_kDefaultRotation;
}
void AnimationKeys::SetDefaultRotation(const Quaternion& kValue)
{
    g_kDefaultRotation = kValue;
}
const NiColorA& AnimationKeys::GetDefaultColor()
{
    return g_kDefaultColor;
}
bool AnimationKeys::GetDefaultBool()
{
    return g_bDefaultBool;
}
void AnimationKeys::SetDefaultBool(bool bValue)
{
    g_bDefaultBool = bValue;
}

// ---- generators ------------------------------------------------------------------------------

float AnimationKeys::GenerateFloatValue(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                        uint32_t uiCount, uint32_t& ruiLastIdx, uint8_t ucStride)
{
    AnimationKey* pk0 = nullptr;
    AnimationKey* pk1 = nullptr;
    float fU = 0.0f;
    if (!FindSegment(fTime, pkKeys, uiCount, ruiLastIdx, ucStride, pk0, pk1, fU))
        return static_cast<FloatKey*>(pk0)->m_fValue;
    float fResult = g_fDefaultFloat;
    if (InterpolateFunction pfn = GetInterpolate(FLOATKEY, uiType))
        pfn(fU, pk0, pk1, &fResult);
    return fResult;
}

NiPoint3 AnimationKeys::GeneratePositionValue(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                              uint32_t uiCount, uint32_t& ruiLastIdx,
                                              uint8_t ucStride)
{
    AnimationKey* pk0 = nullptr;
    AnimationKey* pk1 = nullptr;
    float fU = 0.0f;
    if (!FindSegment(fTime, pkKeys, uiCount, ruiLastIdx, ucStride, pk0, pk1, fU))
        return static_cast<PositionKey*>(pk0)->m_kValue;
    NiPoint3 kResult = g_kDefaultPosition;
    if (InterpolateFunction pfn = GetInterpolate(POSKEY, uiType))
        pfn(fU, pk0, pk1, &kResult);
    return kResult;
}

Quaternion AnimationKeys::GenerateRotationValue(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                                uint32_t uiCount, uint32_t& ruiLastIdx,
                                                uint8_t ucStride)
{
    Quaternion kResult = g_kDefaultRotation;
    if (uiType == EULERKEY)
    {
        if (InterpolateFunction pfn = GetInterpolate(ROTKEY, EULERKEY))
            pfn(fTime, pkKeys, nullptr, &kResult);
        return kResult;
    }
    AnimationKey* pk0 = nullptr;
    AnimationKey* pk1 = nullptr;
    float fU = 0.0f;
    if (!FindSegment(fTime, pkKeys, uiCount, ruiLastIdx, ucStride, pk0, pk1, fU))
        return static_cast<RotationKey*>(pk0)->m_kValue;
    if (InterpolateFunction pfn = GetInterpolate(ROTKEY, uiType))
        pfn(fU, pk0, pk1, &kResult);
    return kResult;
}

NiColorA AnimationKeys::GenerateColorValue(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                           uint32_t uiCount, uint32_t& ruiLastIdx, uint8_t ucStride)
{
    AnimationKey* pk0 = nullptr;
    AnimationKey* pk1 = nullptr;
    float fU = 0.0f;
    if (!FindSegment(fTime, pkKeys, uiCount, ruiLastIdx, ucStride, pk0, pk1, fU))
        return static_cast<ColorKey*>(pk0)->m_kValue;
    NiColorA kResult(0.0f, 0.0f, 0.0f, 0.0f);
    if (InterpolateFunction pfn = GetInterpolate(COLORKEY, uiType))
        pfn(fU, pk0, pk1, &kResult);
    return kResult;
}

bool AnimationKeys::GenerateBoolValue(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                      uint32_t uiCount, uint32_t& ruiLastIdx, uint8_t ucStride)
{
    AnimationKey* pk0 = nullptr;
    AnimationKey* pk1 = nullptr;
    float fU = 0.0f;
    if (!FindSegment(fTime, pkKeys, uiCount, ruiLastIdx, ucStride, pk0, pk1, fU))
        return static_cast<BoolKey*>(pk0)->m_ucValue != 0;
    uint8_t ucResult = g_bDefaultBool ? 1 : 0;
    if (InterpolateFunction pfn = GetInterpolate(BOOLKEY, uiType))
        pfn(fU, pk0, pk1, &ucResult);
    return ucResult != 0;
}

// ---- samplers --------------------------------------------------------------------------------

namespace
{
// The index of the key whose value a sampler returns outright, or -1 for an inner time.
int64_t SampleBoundary(float fTime, AnimationKey* pkKeys, uint32_t uiCount, uint8_t ucStride)
{
    if (fTime < pkKeys->m_fTime)
        return 0;
    if (fTime > AnimationKeys::GetKeyAt(pkKeys, uiCount - 1, ucStride)->m_fTime)
        return uiCount - 1;
    return -1;
}
} // namespace

float AnimationKeys::SampleFloatKeys(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                     uint32_t uiCount, uint8_t ucStride)
{
    if (uiCount == 0 || !pkKeys)
        return g_fDefaultFloat;
    const int64_t iEdge = SampleBoundary(fTime, pkKeys, uiCount, ucStride);
    if (iEdge >= 0)
        return KeyAt<FloatKey>(pkKeys, static_cast<uint32_t>(iEdge), ucStride)->m_fValue;
    uint32_t uiHint = 0;
    return GenerateFloatValue(fTime, pkKeys, uiType, uiCount, uiHint, ucStride);
}

NiPoint3 AnimationKeys::SamplePositionKeys(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                           uint32_t uiCount, uint8_t ucStride)
{
    if (uiCount == 0 || !pkKeys)
        return g_kDefaultPosition;
    const int64_t iEdge = SampleBoundary(fTime, pkKeys, uiCount, ucStride);
    if (iEdge >= 0)
        return KeyAt<PositionKey>(pkKeys, static_cast<uint32_t>(iEdge), ucStride)->m_kValue;
    uint32_t uiHint = 0;
    return GeneratePositionValue(fTime, pkKeys, uiType, uiCount, uiHint, ucStride);
}

Quaternion AnimationKeys::SampleRotationKeys(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                             uint32_t uiCount, uint8_t ucStride)
{
    if (uiCount == 0 || !pkKeys)
        return g_kDefaultRotation;
    uint32_t uiHint = 0;
    if (uiType != EULERKEY)
    {
        const int64_t iEdge = SampleBoundary(fTime, pkKeys, uiCount, ucStride);
        if (iEdge >= 0)
            return KeyAt<RotationKey>(pkKeys, static_cast<uint32_t>(iEdge), ucStride)->m_kValue;
    }
    return GenerateRotationValue(fTime, pkKeys, uiType, uiCount, uiHint, ucStride);
}

NiColorA AnimationKeys::SampleColorKeys(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                        uint32_t uiCount, uint8_t ucStride)
{
    if (uiCount == 0 || !pkKeys)
        return g_kDefaultColor;
    const int64_t iEdge = SampleBoundary(fTime, pkKeys, uiCount, ucStride);
    if (iEdge >= 0)
        return KeyAt<ColorKey>(pkKeys, static_cast<uint32_t>(iEdge), ucStride)->m_kValue;
    uint32_t uiHint = 0;
    return GenerateColorValue(fTime, pkKeys, uiType, uiCount, uiHint, ucStride);
}

bool AnimationKeys::SampleBoolKeys(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                   uint32_t uiCount, uint8_t ucStride)
{
    if (uiCount == 0 || !pkKeys)
        return g_bDefaultBool;
    const int64_t iEdge = SampleBoundary(fTime, pkKeys, uiCount, ucStride);
    if (iEdge >= 0)
        return KeyAt<BoolKey>(pkKeys, static_cast<uint32_t>(iEdge), ucStride)->m_ucValue != 0;
    uint32_t uiHint = 0;
    return GenerateBoolValue(fTime, pkKeys, uiType, uiCount, uiHint, ucStride);
}

// ---- editing ---------------------------------------------------------------------------------

bool AnimationKeys::FindInsertPosition(float fTime, AnimationKey* pkKeys, uint32_t uiCount,
                                       uint32_t& ruiPosition, uint8_t ucStride)
{
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const float fKeyTime = GetKeyAt(pkKeys, i, ucStride)->m_fTime;
        if (fKeyTime < fTime)
            continue;
        if (fKeyTime == fTime)
            return false;
        ruiPosition = i;
        return true;
    }
    ruiPosition = uiCount;
    return true;
}

void AnimationKeys::CopyKeyRange(uint32_t uiContent, uint32_t uiType, AnimationKey* pkKeys,
                                 uint32_t uiCount, float fStart, float fEnd,
                                 AnimationKey*& rpkNewKeys, uint32_t& ruiNewCount)
{
    rpkNewKeys = nullptr;
    ruiNewCount = 0;
    if (!pkKeys || uiCount == 0)
        return;

    if (uiContent == ROTKEY && uiType == EULERKEY)
    {
        EulerRotationKey* pkSource = static_cast<EulerRotationKey*>(pkKeys);
        AnimationKey* apkAxis[3] = {nullptr, nullptr, nullptr};
        uint32_t auiAxisCount[3] = {0, 0, 0};
        for (uint32_t i = 0; i < 3; ++i)
        {
            CopyKeyRange(FLOATKEY, pkSource->m_auiType[i], pkSource->m_apkKeys[i],
                         pkSource->m_auiNumKeys[i], fStart, fEnd, apkAxis[i], auiAxisCount[i]);
        }
        EulerRotationKey* pkNew = new EulerRotationKey[1];
        pkNew->SetAxes(static_cast<FloatKey*>(apkAxis[0]), auiAxisCount[0], pkSource->m_auiType[0],
                       static_cast<FloatKey*>(apkAxis[1]), auiAxisCount[1], pkSource->m_auiType[1],
                       static_cast<FloatKey*>(apkAxis[2]), auiAxisCount[2], pkSource->m_auiType[2]);
        rpkNewKeys = pkNew;
        ruiNewCount = 1;
        return;
    }

    const uint8_t ucStride = GetKeySize(uiContent, uiType);
    CreateKeyArrayFunction pfnCreate = GetCreateKeyArray(uiContent, uiType);
    CopyKeyFunction pfnCopy = GetCopyKey(uiContent, uiType);
    if (!ucStride || !pfnCreate || !pfnCopy)
        return;

    uint32_t uiFirst = 0;
    uint32_t uiInRange = 0;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const float fTime = GetKeyAt(pkKeys, i, ucStride)->m_fTime;
        if (fTime > fEnd)
            break;
        if (fTime < fStart)
            continue;
        if (uiInRange == 0)
            uiFirst = i;
        ++uiInRange;
    }
    if (uiInRange == 0)
        return;
    AnimationKey* pkNew = pfnCreate(uiInRange);
    if (!pkNew)
        return;
    for (uint32_t i = 0; i < uiInRange; ++i)
    {
        AnimationKey* pkDest = GetKeyAt(pkNew, i, ucStride);
        pfnCopy(pkDest, GetKeyAt(pkKeys, uiFirst + i, ucStride));
        pkDest->m_fTime -= fStart;
    }
    rpkNewKeys = pkNew;
    ruiNewCount = uiInRange;
}

void AnimationKeys::EnsureKeysAt(uint32_t uiContent, uint32_t uiType, AnimationKey*& rpkKeys,
                                 uint32_t& ruiCount, float fStart, float fEnd)
{
    if (uiContent == ROTKEY && uiType == EULERKEY)
    {
        if (!rpkKeys || ruiCount == 0)
            return;
        EulerRotationKey* pkEuler = static_cast<EulerRotationKey*>(rpkKeys);
        for (uint32_t i = 0; i < 3; ++i)
        {
            if (!pkEuler->m_auiNumKeys[i] || !pkEuler->m_apkKeys[i])
                continue;
            AnimationKey* pkAxis = pkEuler->m_apkKeys[i];
            uint32_t uiAxisCount = pkEuler->m_auiNumKeys[i];
            EnsureKeysAt(FLOATKEY, pkEuler->m_auiType[i], pkAxis, uiAxisCount, fStart, fEnd);
            pkEuler->m_apkKeys[i] = static_cast<FloatKey*>(pkAxis);
            pkEuler->m_auiNumKeys[i] = uiAxisCount;
            pkEuler->m_aucKeySize[i] = GetFloatKeySize(pkEuler->m_auiType[i]);
            pkEuler->m_auiLastIdx[i] = 0;
        }
        return;
    }

    if (ruiCount == 1 && rpkKeys && rpkKeys->m_fTime == fStart)
        return;
    InsertKeyFunction pfnInsert = GetInsertKey(uiContent, uiType);
    if (!pfnInsert)
        return;
    pfnInsert(fStart, rpkKeys, ruiCount);
    pfnInsert(fEnd, rpkKeys, ruiCount);
}

void AnimationKeys::CurveFrame(float fT, AnimationKey* pk0, AnimationKey* pk1, uint32_t uiType,
                               NiPoint3& rkTangent, NiPoint3& rkNormal, NiPoint3& rkBinormal,
                               float& rfCurvature)
{
    NiPoint3 kD1(0.0f, 0.0f, 0.0f);
    NiPoint3 kD2(0.0f, 0.0f, 0.0f);
    if (DerivativeFunction pfn = GetFirstDerivative(POSKEY, uiType))
        pfn(fT, pk0, pk1, &kD1);
    if (DerivativeFunction pfn = GetSecondDerivative(POSKEY, uiType))
        pfn(fT, pk0, pk1, &kD2);

    const float fL = kD1.Dot(kD1);
    if (fL > 0.0f)
    {
        rkTangent = kD1 / NiSqrt(fL);
        rfCurvature = kD1.Cross(kD2).Length() / fL;
    }
    else
    {
        // A segment that does not move has no direction.
        rkTangent = NiPoint3(0.0f, 0.0f, 0.0f);
        rfCurvature = 0.0f;
    }

    if (NiAbs(rfCurvature) > 1e-6f)
    {
        rkNormal = kD2 * fL - kD1 * kD1.Dot(kD2);
    }
    else
    {
        rfCurvature = 0.0f;
        if (NiAbs(rkTangent.x) > 1e-6f || NiAbs(rkTangent.y) > 1e-6f)
            rkNormal = NiPoint3(rkTangent.y, -rkTangent.x, 0.0f);
        else
            rkNormal = NiPoint3(0.0f, -rkTangent.z, rkTangent.y);
    }
    rkNormal.Normalize();
    rkBinormal = rkTangent.Cross(rkNormal);
}
