#pragma once
// Moves its object along a curve of position keys (NiPosData). A float track (NiFloatData)
// gives the progress along the curve for each time: a key parameter, or with constant speed a
// fraction of the arc length. On request the rotation follows the curve, from the curve's own
// normal or from the world up axis, optionally banking into turns.
#include "engine/animation/NiFloatData.h"
#include "engine/animation/NiKeyBasedInterpolator.h"
#include "engine/animation/NiPosData.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/Matrix33.h"
#include "engine/main/Quaternion.h"

#include <memory>

class NiPathInterpolator : public NiKeyBasedInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    enum Flags : uint16_t
    {
        LENGTH_STALE = 0x01,
        OPEN_CURVE = 0x02,
        CURVE_FRAME = 0x04,
        BANK = 0x08,
        CONSTANT_SPEED = 0x10,
        FOLLOW = 0x20,
        FLIP = 0x40,
    };

    NiPathInterpolator();
    NiPathInterpolator(NiPosData* pkPathData, NiFloatData* pkProgressData);
    ~NiPathInterpolator() override;

    bool UpdateTransform(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue) override;
    bool SupportsTransform() const override { return true; }

    // ---- flags and fields ----------------------------------------------------------------
    uint16_t GetPathFlags() const { return m_usFlags; }
    void SetPathFlags(uint16_t usFlags) { m_usFlags = usFlags; }
    bool GetOpenCurve() const { return (m_usFlags & OPEN_CURVE) != 0; }
    void SetOpenCurve(bool bOn) { SetBit(OPEN_CURVE, bOn); }
    bool GetCurveFrame() const { return (m_usFlags & CURVE_FRAME) != 0; }
    void SetCurveFrame(bool bOn) { SetBit(CURVE_FRAME, bOn); }
    bool GetBank() const { return (m_usFlags & BANK) != 0; }
    void SetBank(bool bOn) { SetBit(BANK, bOn); }
    bool GetConstantSpeed() const { return (m_usFlags & CONSTANT_SPEED) != 0; }
    // Switched on, a stale length table is rebuilt.
    void SetConstantSpeed(bool bOn);
    bool GetFollow() const { return (m_usFlags & FOLLOW) != 0; }
    void SetFollow(bool bOn) { SetBit(FOLLOW, bOn); }
    bool GetFlip() const { return (m_usFlags & FLIP) != 0; }
    void SetFlip(bool bOn) { SetBit(FLIP, bOn); }
    int32_t GetBankDir() const { return m_iBankDir; }
    void SetBankDir(int32_t iDir) { m_iBankDir = iDir; }
    float GetMaxBankAngle() const { return m_fMaxBankAngle; }
    void SetMaxBankAngle(float fAngle) { m_fMaxBankAngle = fAngle; }
    float GetSmoothing() const { return m_fSmoothing; }
    void SetSmoothing(float fSmoothing) { m_fSmoothing = fSmoothing; }
    int16_t GetFollowAxis() const { return m_sFollowAxis; }
    void SetFollowAxis(int16_t sAxis) { m_sFollowAxis = sAxis; }
    float GetMaxCurvature() const { return m_fMaxCurvature; }
    // Rebuilds a stale length table first.
    float GetTotalLength();

    // ---- data ----------------------------------------------------------------------------
    NiPosData* GetPathData() const { return m_spPathData; }
    NiFloatData* GetProgressData() const { return m_spProgressData; }
    void SetPathData(NiPosData* pkData) { m_spPathData = pkData; }
    void SetProgressData(NiFloatData* pkData) { m_spProgressData = pkData; }
    // Both data objects as after loading: the length table goes stale (rebuilt at once with
    // constant speed) and the maximum curvature is recomputed.
    void AttachData(NiPosData* pkPathData, NiFloatData* pkProgressData);
    AnimationKey* GetPathKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;
    AnimationKey* GetProgressKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;
    // Takes the keys (the old ones are freed), sets the open-curve bit from the end keys and
    // recomputes the maximum curvature.
    void ReplacePathKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    void ReplaceProgressKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);

    void GetKeyTimeRange(float& rfBegin, float& rfEnd) const override;
    void EnsureKeysAtRange(float fStart, float fEnd) override;
    NiInterpolator* CopyForTimeRange(float fStart, float fEnd) override;

    uint16_t GetKeyChannelCount() const override { return 2; }
    uint32_t GetKeyCount(uint16_t usChannel) const override;
    uint32_t GetKeyType(uint16_t usChannel) const override;
    uint32_t GetKeyContent(uint16_t usChannel) const override;
    AnimationKey* GetKeyArray(uint16_t usChannel) const override;
    uint8_t GetKeyStride(uint16_t usChannel) const override;
    bool IsChannelPosed(uint16_t) const override { return false; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

    // ---- curve mathematics (shared with the old path controller) -------------------------
    // Position keys, flags and cached lengths of one path.
    struct Curve
    {
        AnimationKey* pkKeys = nullptr;
        uint32_t uiCount = 0;
        uint32_t uiType = 0;
        uint8_t ucStride = 0;
    };
    // Arc length of segment i from parameter 0 to u (5-point Gauss-Legendre).
    static float SegmentLength(const Curve& kCurve, uint32_t i, float fU);

protected:
    void CopyMembers(NiPathInterpolator* pkDest, CloningProcess& kCloning);
    void SetBit(uint16_t usBit, bool bOn)
    {
        m_usFlags = static_cast<uint16_t>(bOn ? (m_usFlags | usBit) : (m_usFlags & ~usBit));
    }
    Curve GetCurve() const;
    void RebuildLengthTable();
    void ComputeMaxCurvature();
    // Segment (i0, i1) and parameter t for a progress value.
    void Locate(float fProgress, uint32_t& ri0, uint32_t& ri1, float& rfT);
    void LocateByLength(float fProgress, uint32_t& ri0, uint32_t& ri1, float& rfT);
    Matrix33 Frame(uint32_t i0, uint32_t i1, float fT) const;

    uint16_t m_usFlags = LENGTH_STALE | OPEN_CURVE;
    uint32_t m_uiLastPathIdx = 0;
    uint32_t m_uiLastProgressIdx = 0;
    NiPosDataPtr m_spPathData;
    NiFloatDataPtr m_spProgressData;
    std::unique_ptr<float[]> m_pfDistances;
    uint32_t m_uiDistanceCount = 0;
    float m_fTotalLength = -1.0f;
    float m_fMaxBankAngle = 0.0f;
    float m_fSmoothing = 0.0f;
    int16_t m_sFollowAxis = 0;
    float m_fMaxCurvature = 0.0f;
    int32_t m_iBankDir = 1;
    Quaternion m_kLastRotate;
    NiPoint3 m_kLastTranslate;
};

typedef NiPointer<NiPathInterpolator> NiPathInterpolatorPtr;
