/*
 * Computes a size factor for each active particle from its age, remaining life and generation.
 * Update works out a grow factor and a fade factor separately, each 1 when it does not apply, and
 * stores the smaller one. Nothing is carried over between updates, so the result depends only on
 * the particle record and the four settings. Those four settings are also what cloning, streaming
 * and comparison handle.
 */
#include "engine/particle/NiPSysGrowFadeModifier.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"

#include <algorithm>

NiImplementRTTI(NiPSysGrowFadeModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysGrowFadeModifier)

    NiPSysGrowFadeModifier::NiPSysGrowFadeModifier() = default;

NiPSysGrowFadeModifier::NiPSysGrowFadeModifier(const char* pcName, float fGrowTime,
                                               uint16_t usGrowGeneration, float fFadeTime,
                                               uint16_t usFadeGeneration)
    : NiPSysModifier(pcName, ORDER_GENERAL), m_fGrowTime(fGrowTime),
      m_usGrowGeneration(usGrowGeneration), m_fFadeTime(fFadeTime),
      m_usFadeGeneration(usFadeGeneration)
{
}

NiPSysGrowFadeModifier::~NiPSysGrowFadeModifier() = default;

// The time argument is unused because the ages in the records already hold the progress. Sizes are
// overwritten, not multiplied, so whatever an earlier step left in the size array is lost.
void NiPSysGrowFadeModifier::Update(float, NiPSysData* pkData)
{
    float* pfSizes = pkData->GetSizes();
    const NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    if (!pfSizes || !pkRecords)
        return;
    for (uint16_t i = 0; i < pkData->GetActiveVertexCount(); ++i)
    {
        const NiPSysParticleRecord& kRecord = pkRecords[i];
        float fGrow = 1.0f;
        // Growth is linear: with a grow time of 2 and an age of 0.5 the factor is 0.25. A grow
        // time of 0 fails the age test for ages from 0 up, so the division is not reached.
        if (kRecord.m_usGeneration == m_usGrowGeneration && kRecord.m_fAge < m_fGrowTime)
            fGrow = kRecord.m_fAge / m_fGrowTime;
        float fFade = 1.0f;
        // Turns negative once a particle is older than its life span; the lower bound on the
        // stored size absorbs that.
        const float fLeft = kRecord.m_fLifeSpan - kRecord.m_fAge;
        if (kRecord.m_usGeneration == m_usFadeGeneration && fLeft < m_fFadeTime)
            fFade = fLeft / m_fFadeTime;
        // Taking the minimum lets both ramps overlap in a short life. With a life span of 1, both
        // times 0.8 and an age of 0.4, grow is 0.5 and fade is 0.6 / 0.8 = 0.75, so 0.5 is stored.
        pfSizes[i] = std::max(std::min(fGrow, fFade), 0.0001f);
    }
}

NiObject* NiPSysGrowFadeModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysGrowFadeModifier* pkClone = new NiPSysGrowFadeModifier;
    CopyMembers(pkClone, kCloning);
    pkClone->m_fGrowTime = m_fGrowTime;
    pkClone->m_usGrowGeneration = m_usGrowGeneration;
    pkClone->m_fFadeTime = m_fFadeTime;
    pkClone->m_usFadeGeneration = m_usFadeGeneration;
    return pkClone;
}

void NiPSysGrowFadeModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    // The order and widths must match SaveBinary, since the values carry no tags.
    kStream.ReadValue(m_fGrowTime);
    kStream.ReadValue(m_usGrowGeneration);
    kStream.ReadValue(m_fFadeTime);
    kStream.ReadValue(m_usFadeGeneration);
}

void NiPSysGrowFadeModifier::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
}

bool NiPSysGrowFadeModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysGrowFadeModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.WriteValue(m_fGrowTime);
    kStream.WriteValue(m_usGrowGeneration);
    kStream.WriteValue(m_fFadeTime);
    kStream.WriteValue(m_usFadeGeneration);
}

bool NiPSysGrowFadeModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    // The cast checks nothing, so it relies on the base comparison having refused objects of
    // another type.
    const NiPSysGrowFadeModifier* pkOther = static_cast<NiPSysGrowFadeModifier*>(pkObject);
    return m_fGrowTime == pkOther->m_fGrowTime &&
           m_usGrowGeneration == pkOther->m_usGrowGeneration &&
           m_fFadeTime == pkOther->m_fFadeTime && m_usFadeGeneration == pkOther->m_usFadeGeneration;
}

void NiPSysGrowFadeModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysGrowFadeModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("Grow Time", m_fGrowTime));
    pkStrings->Add(FormatViewerUShort("Grow Generation", m_usGrowGeneration));
    pkStrings->Add(FormatViewerFloat("Fade Time", m_fFadeTime));
    pkStrings->Add(FormatViewerUShort("Fade Generation", m_usFadeGeneration));
}
