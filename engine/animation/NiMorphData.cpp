/*
 * Holds the vertex sets of a morphing mesh, one per target, with a single vertex count shared by
 * them all. Target 0 is the base; the others are stored either as full positions or as offsets
 * from it, and SetRelativeTargets converts between the two in place. LoadBinary checks the counts
 * against the bytes left, builds the targets in a local vector and installs them through
 * ReplaceTargets. Older files carry float keys for each target, which LoadLegacyKeys turns into an
 * interpolator.
 */
#include "engine/animation/NiMorphData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstdio>
#include <strings.h>

NiImplementRTTI(NiMorphData, NiObject);
NiImplementCreateObject(NiMorphData)

    namespace
{
    // From this version on a target is stored with a name and a weight; before it, with float
    // keys.
    constexpr uint32_t kVersionNamedTargets = NifStream::MakeVersion(10, 1, 0, 104);

    // The float keys of a target of an older file: u32 count, u32 type, then the keys when the
    // count is not 0. Null when there are none or they cannot be read.
    NiFloatInterpolator* LoadLegacyKeys(NifStream & kStream)
    {
        // Every path returns a new interpolator, without keys if the count is 0, the type is
        // unknown or the keys could not be loaded. The type is read even for a count of 0, because
        // it is present in the file.
        uint32_t uiCount = 0;
        uint32_t uiType = 0;
        kStream.ReadValue(uiCount);
        kStream.ReadValue(uiType);
        NiFloatInterpolator* pkInterpolator = new NiFloatInterpolator;
        if (uiCount == 0)
            return pkInterpolator;
        // The type comes from the file and selects the load function that is called straight away
        // below, so it has to be checked first.
        if (!AnimationKeys::IsLoadableType(AnimationKeys::FLOATKEY, uiType))
        {
            char acWhat[64];
            std::snprintf(acWhat, sizeof(acWhat), "unknown morph key type %u", uiType);
            kStream.ReportBadData(acWhat);
            return pkInterpolator;
        }
        AnimationKey* pkKeys =
            AnimationKeys::GetLoadKeys(AnimationKeys::FLOATKEY, uiType)(kStream, uiCount);
        if (!pkKeys)
            return pkInterpolator;
        // Some key types may have no such function, hence the null test. Derived values are filled
        // in before the keys are handed to the interpolator.
        if (AnimationKeys::FillDerivedValuesFunction pfn =
                AnimationKeys::GetFillDerivedValues(AnimationKeys::FLOATKEY, uiType))
            pfn(pkKeys, uiCount, AnimationKeys::GetFloatKeySize(uiType));
        pkInterpolator->ReplaceKeys(pkKeys, uiCount, uiType);
        pkInterpolator->CollapseKeys();
        return pkInterpolator;
    }
} // namespace

bool NiMorphData::MorphTarget::IsEqual(const MorphTarget& kOther, uint32_t uiVertices) const
{
    // Names are compared without regard to case, so "Smile" equals "smile". Weights and legacy
    // interpolators are not compared. Both vertex arrays must hold at least uiVertices points.
    if (m_kName.empty() != kOther.m_kName.empty() ||
        strcasecmp(m_kName.c_str(), kOther.m_kName.c_str()) != 0)
        return false;
    if (!m_pkVertices || !kOther.m_pkVertices)
        return !m_pkVertices == !kOther.m_pkVertices;
    for (uint32_t i = 0; i < uiVertices; ++i)
    {
        if (m_pkVertices[i] != kOther.m_pkVertices[i])
            return false;
    }
    return true;
}

NiMorphData::NiMorphData() = default;

NiMorphData::~NiMorphData() = default;

NiMorphData::MorphTarget* NiMorphData::GetTarget(uint32_t uiIndex)
{
    // The pointer leads into the vector, so it is no longer valid after ReplaceTargets.
    return uiIndex < m_kTargets.size() ? &m_kTargets[uiIndex] : nullptr;
}

void NiMorphData::ReplaceTargets(std::vector<MorphTarget> kTargets, uint32_t uiVertices)
{
    // Each vertex array that is set must hold at least uiVertices points, because later loops run
    // to that count. The relative flag is not changed, so the new targets must already be in the
    // form it states.
    m_kTargets = std::move(kTargets);
    m_uiNumVertsPerTarget = uiVertices;
}

void NiMorphData::SetRelativeTargets(bool bRelative)
{
    // Converting twice would subtract or add the base again, so an unchanged flag does nothing to
    // the vertices.
    if (bRelative == m_bRelativeTargets || m_kTargets.empty())
    {
        m_bRelativeTargets = bRelative;
        return;
    }
    m_bRelativeTargets = bRelative;
    const NiPoint3* pkBase = m_kTargets[0].GetTargetVerts();
    if (!pkBase)
        return;
    // Offsets are position minus base. With base (1, 2, 3), the position (1, 5, 3) becomes (0, 3,
    // 0), and factor 1 turns it back. The loop starts at 1 because the base itself stays as
    // positions in both forms.
    const float fFactor = bRelative ? -1.0f : 1.0f;
    for (size_t t = 1; t < m_kTargets.size(); ++t)
    {
        if (NiPoint3* pkVertices = m_kTargets[t].GetTargetVerts())
            NiPoint3::AddScaledArray(pkVertices, fFactor, pkBase, m_uiNumVertsPerTarget);
    }
}

void NiMorphData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    uint32_t uiTargets = 0;
    uint32_t uiVertices = 0;
    kStream.ReadValue(uiTargets);
    kStream.ReadValue(uiVertices);
    uint8_t ucRelative = 0;
    kStream.ReadValue(ucRelative);
    // Set directly and not through SetRelativeTargets, since the vertices in the file are already
    // in this form.
    m_bRelativeTargets = ucRelative == 1;

    // Every target holds at least its positions: the counts must fit the bytes left.
    BinaryStream* pkInput = kStream.GetInput();
    // This must come before the vector and arrays are sized from the file's counts. The product is
    // taken in 64 bits: 70000 targets of 70000 vertices are 4900000000, which would wrap in 32.
    // The second test limits the target count when the vertex count is 0 and the first product
    // says nothing.
    if (!pkInput ||
        !pkInput->HasRemaining(static_cast<uint64_t>(uiTargets) * uiVertices, 3 * sizeof(float)) ||
        !pkInput->HasRemaining(uiTargets, 2 * sizeof(uint32_t)))
    {
        kStream.ReportBadData("morph target and vertex counts beyond the bytes left");
        return;
    }

    const bool bNamed = kStream.GetFileVersion() >= kVersionNamedTargets;
    std::vector<MorphTarget> kTargets(uiTargets);
    // Reading stops at the first failure; the targets not reached keep no vertices, which the
    // other methods allow for.
    for (uint32_t t = 0; t < uiTargets && !kStream.HasLoadFailed(); ++t)
    {
        MorphTarget& kTarget = kTargets[t];
        if (bNamed)
        {
            std::string kName;
            kStream.ReadString(kName);
            kTarget.SetName(kName.c_str());
            float fWeight = 0.0f;
            kStream.ReadValue(fWeight);
            kTarget.SetWeight(fWeight);
        }
        else
        {
            kTarget.SetLegacyInterpolator(LoadLegacyKeys(kStream));
            char acName[24];
            // Older files have no names, so one is made from the index, such as "MT 0" for the
            // base.
            std::snprintf(acName, sizeof(acName), "MT %u", t);
            kTarget.SetName(acName);
        }
        if (uiVertices > 0)
        {
            NiPoint3* pkVertices = new NiPoint3[uiVertices];
            kTarget.ReplaceTargetVerts(pkVertices);
            for (uint32_t i = 0; i < uiVertices; ++i)
                kStream.ReadPoint3(pkVertices[i]);
        }
    }
    ReplaceTargets(std::move(kTargets), uiVertices);
}

void NiMorphData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiMorphData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiMorphData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteValue(GetNumTargets());
    kStream.WriteValue(m_uiNumVertsPerTarget);
    kStream.WriteValue(static_cast<uint8_t>(m_bRelativeTargets ? 1 : 0));
    // This is the layout LoadBinary reads for named targets. A target without vertices is written
    // as zeros, because the reader expects the same number of points for every target.
    for (const MorphTarget& kTarget : m_kTargets)
    {
        kStream.WriteString(kTarget.GetName());
        kStream.WriteValue(kTarget.GetWeight());
        const NiPoint3* pkVertices = kTarget.GetTargetVerts();
        for (uint32_t i = 0; i < m_uiNumVertsPerTarget; ++i)
            kStream.WritePoint3(pkVertices ? pkVertices[i] : NiPoint3(0.0f, 0.0f, 0.0f));
    }
}

bool NiMorphData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    const NiMorphData* pkOther = static_cast<NiMorphData*>(pkObject);
    // Equal target counts make the shared index below valid, and equal vertex counts let one
    // length serve both sides. The flag matters because the same numbers mean different shapes as
    // positions and as offsets.
    if (m_kTargets.size() != pkOther->m_kTargets.size() ||
        m_uiNumVertsPerTarget != pkOther->m_uiNumVertsPerTarget ||
        m_bRelativeTargets != pkOther->m_bRelativeTargets)
        return false;
    for (size_t t = 0; t < m_kTargets.size(); ++t)
    {
        if (!m_kTargets[t].IsEqual(pkOther->m_kTargets[t], m_uiNumVertsPerTarget))
            return false;
    }
    return true;
}

void NiMorphData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiMorphData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumTargets", GetNumTargets()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumVertsPerTarget", m_uiNumVertsPerTarget));
    pkStrings->Add(FormatViewerString("MorphTargets", nullptr));
    for (const MorphTarget& kTarget : m_kTargets)
        pkStrings->Add(FormatViewerString("m_pcName", kTarget.GetName()));
}
