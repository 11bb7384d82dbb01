/*
 * Combines, inverts and streams transforms whose parts may each be absent. The combining and
 * inverting methods start from a default, wholly absent result and fill in a part when its inputs
 * are present, so absence carries through a chain of operations. Streaming keeps absence too,
 * either inside the floats or in separate bytes.
 */
#include "engine/animation/NiQuatTransform.h"

#include "engine/main/NiTArray.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

namespace
{
constexpr uint32_t kVersionLastValidBytes = NifStream::MakeVersion(10, 1, 0, 109);
}

const Quaternion NiQuatTransform::INVALID_ROTATION(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);

NiQuatTransform::NiQuatTransform()
    : m_kTranslate(-FLT_MAX, -FLT_MAX, -FLT_MAX), m_kRotate(INVALID_ROTATION), m_fScale(-FLT_MAX)
{
}

NiQuatTransform::NiQuatTransform(const NiPoint3& kTranslate, const Quaternion& kRotate,
                                 float fScale)
    : m_kTranslate(kTranslate), m_kRotate(kRotate), m_fScale(fScale)
{
}

void NiQuatTransform::MakeInvalid()
{
    *this = NiQuatTransform();
}

// Compares stored numbers and not presence. SetTranslateValid(false) overwrites x alone, so the y
// and z left behind still count here.
bool NiQuatTransform::operator==(const NiQuatTransform& kOther) const
{
    return m_kTranslate == kOther.m_kTranslate && m_kRotate == kOther.m_kRotate &&
           m_fScale == kOther.m_fScale;
}

NiQuatTransform NiQuatTransform::Compose(const NiQuatTransform& kOther) const
{
    NiQuatTransform kResult;
    const bool bScales = IsScaleValid() && kOther.IsScaleValid();
    const bool bRotates = IsRotateValid() && kOther.IsRotateValid();
    if (bScales)
        kResult.m_fScale = m_fScale * kOther.m_fScale;
    if (bRotates)
    {
        // Rounding pulls a product of unit quaternions slightly off unit length; normalising stops
        // that from growing over a chain.
        Quaternion kQ = m_kRotate * kOther.m_kRotate;
        kQ.Normalize();
        kResult.m_kRotate = kQ;
    }
    if (IsTranslateValid() && kOther.IsTranslateValid())
    {
        const float fFactor = bScales ? m_fScale * kOther.m_fScale : 1.0f;
        // The other transform's offset is turned by this rotation alone, and only when both
        // rotations are present; otherwise it goes in unturned.
        const NiPoint3 kRotated =
            bRotates ? m_kRotate.ToRotationMatrix() * kOther.m_kTranslate : kOther.m_kTranslate;
        kResult.m_kTranslate = m_kTranslate + kRotated * fFactor;
    }
    return kResult;
}

// Unlike Compose, the offset is neither turned nor scaled: (1,0,0) and (0,2,0) give (1,2,0)
// whatever the rotations are. Scales 2 and 3 give 6.
NiQuatTransform NiQuatTransform::ComposeAdditive(const NiQuatTransform& kOther) const
{
    NiQuatTransform kResult;
    if (IsTranslateValid() && kOther.IsTranslateValid())
        kResult.m_kTranslate = m_kTranslate + kOther.m_kTranslate;
    if (IsRotateValid() && kOther.IsRotateValid())
    {
        Quaternion kQ = m_kRotate * kOther.m_kRotate;
        kQ.Normalize();
        kResult.m_kRotate = kQ;
    }
    if (IsScaleValid() && kOther.IsScaleValid())
        kResult.m_fScale = m_fScale * kOther.m_fScale;
    return kResult;
}

NiQuatTransform NiQuatTransform::InvertParts() const
{
    NiQuatTransform kResult;
    // The presence tests are needed because negating the sentinel gives +FLT_MAX, which would then
    // pass as a real translation. The reciprocal of an absent scale would pass in the same way.
    if (IsTranslateValid())
        kResult.m_kTranslate = -m_kTranslate;
    if (IsRotateValid())
        kResult.m_kRotate = m_kRotate.UnitInverse();
    if (IsScaleValid())
        kResult.m_fScale = 1.0f / m_fScale;
    return kResult;
}

NiQuatTransform NiQuatTransform::HierarchicalInverse() const
{
    NiQuatTransform kResult;
    // A factor of 1 and an identity matrix stand in for an absent scale or rotation, so the
    // translation can still be inverted.
    float fFactor = 1.0f;
    if (IsScaleValid())
    {
        kResult.m_fScale = 1.0f / m_fScale;
        fFactor = kResult.m_fScale;
    }
    Matrix33 kM = Matrix33::IDENTITY;
    if (IsRotateValid())
    {
        kResult.m_kRotate = m_kRotate.UnitInverse();
        kM = kResult.m_kRotate.ToRotationMatrix();
    }
    if (IsTranslateValid())
        kResult.m_kTranslate = (kM * -m_kTranslate) * fFactor;
    return kResult;
}

void NiQuatTransform::LoadBinary(NifStream& kStream)
{
    // Index 3 is the rotation's w and index 7 the scale, so these defaults describe a transform
    // that changes nothing.
    float af[8] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    kStream.ReadValues(af, 8);
    m_kTranslate = NiPoint3(af[0], af[1], af[2]);
    m_kRotate = Quaternion(af[3], af[4], af[5], af[6]);
    m_fScale = af[7];
    if (kStream.GetFileVersion() <= kVersionLastValidBytes)
    {
        uint8_t aucValid[3] = {1, 1, 1};
        kStream.ReadValues(aucValid, 3);
        // A zero byte overwrites the tested component with the sentinel. A non-zero byte leaves
        // the float as read, so a sentinel already there still means absent.
        SetTranslateValid(aucValid[0] != 0);
        SetRotateValid(aucValid[1] != 0);
        SetScaleValid(aucValid[2] != 0);
    }
}

void NiQuatTransform::SaveBinary(NifStream& kStream)
{
    const float afTranslate[3] = {m_kTranslate.x, m_kTranslate.y, m_kTranslate.z};
    kStream.WriteValues(afTranslate, 3);
    // This changes the live object, so saving cannot be const. No valid bytes follow: an absent
    // part is written as its -FLT_MAX.
    m_kRotate.ZeroTinyComponents();
    const float afRotate[4] = {m_kRotate.w, m_kRotate.x, m_kRotate.y, m_kRotate.z};
    kStream.WriteValues(afRotate, 4);
    kStream.WriteValue(m_fScale);
}

void NiQuatTransform::GetViewerStrings(NiTPrimitiveArray<char*>* pkStrings) const
{
    pkStrings->Add(FormatViewerTitle("NiQuatTransform"));
    pkStrings->Add(m_kTranslate.FormatViewerString("m_kTranslate"));
    pkStrings->Add(m_kRotate.FormatViewerString("m_kRotate"));
    pkStrings->Add(FormatViewerFloat("m_fScale", m_fScale));
}
