#pragma once
// Keyframe data of the animation library. A key array is a run of keys of one family, a pair
// (content, interpolation type), stored back to back at the family's key size and sorted by
// strictly increasing time. Nothing outside this unit looks at a key's layout: owners keep the
// array, its count, type and stride, and call the family's functions from the process-wide
// table (row = content * 6 + type), which the library's start-up fills once.
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/Quaternion.h"

#include <cstdint>

class NifStream;

// Every key begins with its time.
struct AnimationKey
{
    float m_fTime = 0.0f;
};

struct FloatKey : AnimationKey
{
    float m_fValue = 0.0f;
};
struct BezierFloatKey : FloatKey
{
    float m_fInTan = 0.0f;
    float m_fOutTan = 0.0f;
};
struct TCBFloatKey : FloatKey
{
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    float m_fDS = 0.0f; // derived incoming tangent
    float m_fDD = 0.0f; // derived outgoing tangent
};

struct PositionKey : AnimationKey
{
    NiPoint3 m_kValue;
};
struct BezierPositionKey : PositionKey
{
    NiPoint3 m_kInTan;
    NiPoint3 m_kOutTan;
    NiPoint3 m_kA; // derived cubic coefficients
    NiPoint3 m_kB;
};
struct TCBPositionKey : PositionKey
{
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    NiPoint3 m_kDS;
    NiPoint3 m_kDD;
    NiPoint3 m_kA;
    NiPoint3 m_kB;
};

struct RotationKey : AnimationKey
{
    Quaternion m_kValue;
};
struct BezierRotationKey : RotationKey
{
    Quaternion m_kIntermediate; // derived
};
struct TCBRotationKey : RotationKey
{
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    Quaternion m_kA; // derived outgoing control
    Quaternion m_kB; // derived incoming control
};

struct ColorKey : AnimationKey
{
    NiColorA m_kValue;
};

struct BoolKey : AnimationKey
{
    uint8_t m_ucValue = 0; // 0 or 1
};

// A whole rotation track as three float tracks of Euler angles (radians), x applied first.
// The key owns its three axis arrays: destroying the key frees them.
struct EulerRotationKey : RotationKey
{
    EulerRotationKey() = default;
    ~EulerRotationKey();
    EulerRotationKey(const EulerRotationKey&) = delete;
    EulerRotationKey& operator=(const EulerRotationKey&) = delete;

    // Frees the present axis arrays and takes the new ones (strides from the float key-size
    // table, 0 for an axis without keys; last indexes reset).
    void SetAxes(FloatKey* pkX, uint32_t uiNumX, uint32_t uiTypeX, FloatKey* pkY, uint32_t uiNumY,
                 uint32_t uiTypeY, FloatKey* pkZ, uint32_t uiNumZ, uint32_t uiTypeZ);
    // Frees every axis array through the float family of its type; count, array and type 0.
    void FreeAxes();
    // Frees the axis' array through its current type and takes the new one (type and stride
    // unchanged).
    void ReplaceAxisKeys(uint32_t uiAxis, uint32_t uiCount, FloatKey* pkKeys);

    uint32_t GetNumKeys(uint32_t uiAxis) const { return m_auiNumKeys[uiAxis]; }
    void SetNumKeys(uint32_t uiAxis, uint32_t uiCount)
    {
        m_auiNumKeys[uiAxis] = uiCount;
        m_auiLastIdx[uiAxis] = 0;
    }
    uint32_t GetType(uint32_t uiAxis) const { return m_auiType[uiAxis]; }
    // Also sets the stride.
    void SetType(uint32_t uiAxis, uint32_t uiType);
    uint8_t GetKeySize(uint32_t uiAxis) const { return m_aucKeySize[uiAxis]; }
    FloatKey* GetKeys(uint32_t uiAxis) const { return m_apkKeys[uiAxis]; }
    void SetKeys(uint32_t uiAxis, FloatKey* pkKeys)
    {
        m_apkKeys[uiAxis] = pkKeys;
        m_auiLastIdx[uiAxis] = 0;
    }
    uint32_t& LastIndex(uint32_t uiAxis) { return m_auiLastIdx[uiAxis]; }

    uint32_t m_auiNumKeys[3] = {0, 0, 0};
    uint32_t m_auiType[3] = {0, 0, 0};
    uint8_t m_aucKeySize[3] = {0, 0, 0};
    FloatKey* m_apkKeys[3] = {nullptr, nullptr, nullptr};
    uint32_t m_auiLastIdx[3] = {0, 0, 0};
};

class AnimationKeys
{
public:
    enum KeyContent : uint32_t
    {
        FLOATKEY = 0,
        POSKEY = 1,
        ROTKEY = 2,
        COLORKEY = 3,
        TEXTKEY = 4,
        BOOLKEY = 5,
        NUMKEYCONTENTS = 6 // also: a channel that does not exist
    };
    enum KeyType : uint32_t
    {
        NOINTERP = 0,
        LINKEY = 1,
        BEZKEY = 2,
        TCBKEY = 3,
        EULERKEY = 4,
        STEPKEY = 5,
        NUMKEYTYPES = 6
    };

    // The twelve columns of a row.
    using FillDerivedValuesFunction = void (*)(AnimationKey* pkKeys, uint32_t uiCount,
                                               uint8_t ucStride);
    using InsertKeyFunction = bool (*)(float fTime, AnimationKey*& pkKeys, uint32_t& uiCount);
    using DeleteKeyArrayFunction = void (*)(AnimationKey* pkKeys);
    using CreateKeyArrayFunction = AnimationKey* (*)(uint32_t uiCount);
    using CopyKeyFunction = void (*)(AnimationKey* pkDest, const AnimationKey* pkSource);
    using SaveKeysFunction = void (*)(NifStream& kStream, AnimationKey* pkKeys, uint32_t uiCount);
    using KeysEqualFunction = bool (*)(const AnimationKey* pkA, const AnimationKey* pkB);
    using DerivativeFunction = void (*)(float fT, AnimationKey* pk0, AnimationKey* pk1,
                                        void* pvResult);
    using InterpolateFunction = void (*)(float fT, AnimationKey* pk0, AnimationKey* pk1,
                                         void* pvResult);
    using MaxCurvatureFunction = float (*)(AnimationKey* pkKeys, uint32_t uiCount);
    // Reads count keys; null (nothing read) for rows of type none and for a count that does not
    // fit the bytes left (the stream is then marked damaged).
    using LoadKeysFunction = AnimationKey* (*)(NifStream& kStream, uint32_t uiCount);

    // ---- registration (one row each; true only on the call that filled the row) ---------
    static bool RegisterFloatKeys();
    static bool RegisterLinearFloatKeys();
    static bool RegisterBezierFloatKeys();
    static bool RegisterTCBFloatKeys();
    static bool RegisterStepFloatKeys();
    static bool RegisterPositionKeys();
    static bool RegisterLinearPositionKeys();
    static bool RegisterBezierPositionKeys();
    static bool RegisterTCBPositionKeys();
    static bool RegisterStepPositionKeys();
    static bool RegisterRotationKeys();
    static bool RegisterLinearRotationKeys();
    static bool RegisterBezierRotationKeys();
    static bool RegisterTCBRotationKeys();
    static bool RegisterEulerRotationKeys();
    static bool RegisterStepRotationKeys();
    static bool RegisterColorKeys();
    static bool RegisterLinearColorKeys();
    static bool RegisterStepColorKeys();
    static bool RegisterBoolKeys();
    static bool RegisterStepBoolKeys();
    // All of the above.
    static void RegisterAllKeys();

    // ---- table access by (content, type); null / 0 outside the table --------------------
    static uint8_t GetKeySize(uint32_t uiContent, uint32_t uiType);
    static void SetKeySize(uint32_t uiContent, uint32_t uiType, uint8_t ucSize);
#define TAMBER_KEY_COLUMN(Name, Type)                                                              \
    static Type Get##Name(uint32_t uiContent, uint32_t uiType);                                    \
    static void Set##Name(uint32_t uiContent, uint32_t uiType, Type pfn);
    TAMBER_KEY_COLUMN(FillDerivedValues, FillDerivedValuesFunction)
    TAMBER_KEY_COLUMN(InsertKey, InsertKeyFunction)
    TAMBER_KEY_COLUMN(DeleteKeyArray, DeleteKeyArrayFunction)
    TAMBER_KEY_COLUMN(CreateKeyArray, CreateKeyArrayFunction)
    TAMBER_KEY_COLUMN(CopyKey, CopyKeyFunction)
    TAMBER_KEY_COLUMN(SaveKeys, SaveKeysFunction)
    TAMBER_KEY_COLUMN(KeysEqual, KeysEqualFunction)
    TAMBER_KEY_COLUMN(SecondDerivative, DerivativeFunction)
    TAMBER_KEY_COLUMN(FirstDerivative, DerivativeFunction)
    TAMBER_KEY_COLUMN(Interpolate, InterpolateFunction)
    TAMBER_KEY_COLUMN(MaxCurvature, MaxCurvatureFunction)
    TAMBER_KEY_COLUMN(LoadKeys, LoadKeysFunction)
#undef TAMBER_KEY_COLUMN

    // By type within one content.
    static uint8_t GetFloatKeySize(uint32_t uiType) { return GetKeySize(FLOATKEY, uiType); }
    static uint8_t GetPositionKeySize(uint32_t uiType) { return GetKeySize(POSKEY, uiType); }
    static uint8_t GetRotationKeySize(uint32_t uiType) { return GetKeySize(ROTKEY, uiType); }
    static uint8_t GetColorKeySize(uint32_t uiType) { return GetKeySize(COLORKEY, uiType); }
    static uint8_t GetBoolKeySize(uint32_t uiType) { return GetKeySize(BOOLKEY, uiType); }
    static InterpolateFunction GetFloatInterpolate(uint32_t uiType)
    {
        return GetInterpolate(FLOATKEY, uiType);
    }
    static InterpolateFunction GetPositionInterpolate(uint32_t uiType)
    {
        return GetInterpolate(POSKEY, uiType);
    }
    static InterpolateFunction GetRotationInterpolate(uint32_t uiType)
    {
        return GetInterpolate(ROTKEY, uiType);
    }
    static DerivativeFunction GetPositionFirstDerivative(uint32_t uiType)
    {
        return GetFirstDerivative(POSKEY, uiType);
    }
    static DerivativeFunction GetPositionSecondDerivative(uint32_t uiType)
    {
        return GetSecondDerivative(POSKEY, uiType);
    }

    // True when the row of (content, type) holds keys that can be loaded from a file: a
    // registered, non-empty row (type none included: it reads no keys).
    static bool IsLoadableType(uint32_t uiContent, uint32_t uiType);

    // ---- defaults (values of tracks without keys) ----------------------------------------
    static float GetDefaultFloat();
    static void SetDefaultFloat(float fValue);
    static const NiPoint3& GetDefaultPosition();
    static void SetDefaultPosition(const NiPoint3& kValue);
    static const Quaternion& GetDefaultRotation();
    static void SetDefaultRotation(const Quaternion& kValue);
    static const NiColorA& GetDefaultColor();
    static bool GetDefaultBool();
    static void SetDefaultBool(bool bValue);

    // ---- key access ----------------------------------------------------------------------
    static AnimationKey* GetKeyAt(AnimationKey* pkKeys, uint32_t uiIndex, uint8_t ucStride)
    {
        return reinterpret_cast<AnimationKey*>(reinterpret_cast<uint8_t*>(pkKeys) +
                                               static_cast<size_t>(uiIndex) * ucStride);
    }

    // ---- value generators with last-index hint (count at least 1) ------------------------
    // A time past the last key yields the last key's value.
    static float GenerateFloatValue(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                    uint32_t uiCount, uint32_t& ruiLastIdx, uint8_t ucStride);
    static NiPoint3 GeneratePositionValue(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                          uint32_t uiCount, uint32_t& ruiLastIdx,
                                          uint8_t ucStride);
    static Quaternion GenerateRotationValue(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                            uint32_t uiCount, uint32_t& ruiLastIdx,
                                            uint8_t ucStride);
    static NiColorA GenerateColorValue(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                       uint32_t uiCount, uint32_t& ruiLastIdx, uint8_t ucStride);
    static bool GenerateBoolValue(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                  uint32_t uiCount, uint32_t& ruiLastIdx, uint8_t ucStride);

    // ---- samplers without hint (count may be 0) ------------------------------------------
    static float SampleFloatKeys(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                 uint32_t uiCount, uint8_t ucStride);
    static NiPoint3 SamplePositionKeys(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                       uint32_t uiCount, uint8_t ucStride);
    static Quaternion SampleRotationKeys(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                         uint32_t uiCount, uint8_t ucStride);
    static NiColorA SampleColorKeys(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                                    uint32_t uiCount, uint8_t ucStride);
    static bool SampleBoolKeys(float fTime, AnimationKey* pkKeys, uint32_t uiType,
                               uint32_t uiCount, uint8_t ucStride);

    // ---- editing -------------------------------------------------------------------------
    // False when a key has exactly that time.
    static bool FindInsertPosition(float fTime, AnimationKey* pkKeys, uint32_t uiCount,
                                   uint32_t& ruiPosition, uint8_t ucStride);
    // A new array of the keys with start <= time <= end, times shifted by -start (null and 0
    // when there are none). Derived values are not recomputed.
    static void CopyKeyRange(uint32_t uiContent, uint32_t uiType, AnimationKey* pkKeys,
                             uint32_t uiCount, float fStart, float fEnd, AnimationKey*& rpkNewKeys,
                             uint32_t& ruiNewCount);
    // Makes the track hold keys at start and end (a single key at start is left alone).
    static void EnsureKeysAt(uint32_t uiContent, uint32_t uiType, AnimationKey*& rpkKeys,
                             uint32_t& ruiCount, float fStart, float fEnd);

    // Tangent, normal, binormal and curvature of a position segment at parameter t.
    static void CurveFrame(float fT, AnimationKey* pk0, AnimationKey* pk1, uint32_t uiType,
                           NiPoint3& rkTangent, NiPoint3& rkNormal, NiPoint3& rkBinormal,
                           float& rfCurvature);

    // Stream bytes of one key of a family (0 for type none and for Euler keys, whose size
    // varies).
    static uint32_t GetStreamKeySize(uint32_t uiContent, uint32_t uiType);

    // Frees a key array through its family; for Euler arrays the axis arrays go with it.
    static void DeleteKeys(uint32_t uiContent, uint32_t uiType, AnimationKey* pkKeys);
};
