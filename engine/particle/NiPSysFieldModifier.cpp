/*
 * Holds what field forces share: the field object, the strength settings and the code to clone,
 * stream, compare and show them. A derived class supplies the force itself and calls FieldFrame to
 * place it. The field object is a link to another scene object, so cloning and loading each take
 * two steps: first the plain values, then the link once the other objects exist. The maximum
 * distance and its square must always change together.
 */
#include "engine/particle/NiPSysFieldModifier.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/ParticleLinks.h"

// There is no create-object macro here, unlike in NiPSysGravityFieldModifier, because this class
// is only a base and its constructors are protected.
NiImplementRTTI(NiPSysFieldModifier, NiPSysModifier);

NiPSysFieldModifier::NiPSysFieldModifier() = default;

NiPSysFieldModifier::NiPSysFieldModifier(const char* pcName, NiAVObject* pkFieldObj,
                                         float fMagnitude, float fAttenuation, bool bUseMaxDistance,
                                         float fMaxDistance)
    : NiPSysModifier(pcName, ORDER_FORCE), m_pkFieldObj(pkFieldObj), m_fMagnitude(fMagnitude),
      m_fAttenuation(fAttenuation), m_bUseMaxDistance(bUseMaxDistance)
{
    // Goes through the setter so that the square is filled in too: 5 gives 25.
    SetMaxDistance(fMaxDistance);
}

NiPSysFieldModifier::~NiPSysFieldModifier() = default;

// Does not test the field object, so callers such as NiPSysGravityFieldModifier::Update return
// early when it is null.
SpatialTransform NiPSysFieldModifier::FieldFrame() const
{
    return ParticleLinks::ObjectToSystem(m_pkTarget, m_pkFieldObj);
}

void NiPSysFieldModifier::CopyMembers(NiPSysFieldModifier* pkDest, CloningProcess& kCloning)
{
    NiPSysModifier::CopyMembers(pkDest, kCloning);
    // For now the clone points at the original's field object; ProcessClone corrects this later.
    pkDest->m_pkFieldObj = m_pkFieldObj;
    pkDest->m_fMagnitude = m_fMagnitude;
    pkDest->m_fAttenuation = m_fAttenuation;
    pkDest->m_bUseMaxDistance = m_bUseMaxDistance;
    pkDest->m_fMaxDistance = m_fMaxDistance;
    pkDest->m_fMaxDistanceSqr = m_fMaxDistanceSqr;
}

void NiPSysFieldModifier::ProcessClone(CloningProcess& kCloning)
{
    NiPSysModifier::ProcessClone(kCloning);
    // Runs as a separate pass because the field object's own clone may not exist yet while members
    // are being copied.
    if (auto* pkClone = ParticleLinks::CloneOf<NiPSysFieldModifier>(kCloning, this))
        pkClone->m_pkFieldObj = ParticleLinks::ClonedOrSame(kCloning, m_pkFieldObj);
}

void NiPSysFieldModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    // Takes the link's place in the stream, ahead of the values. The pointer itself is set in
    // LinkObject.
    kStream.ReadLinkID();
    kStream.ReadValue(m_fMagnitude);
    kStream.ReadValue(m_fAttenuation);
    kStream.ReadBool(m_bUseMaxDistance);
    // Read into a local because only the plain distance is in the stream; the setter works out the
    // square.
    float fMaxDistance = 0.0f;
    kStream.ReadValue(fMaxDistance);
    SetMaxDistance(fMaxDistance);
}

void NiPSysFieldModifier::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
    // Links resolve in the order they were read, so the base must take its own before this one.
    m_pkFieldObj = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
}

bool NiPSysFieldModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysFieldModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    // The write order must match the read order in LoadBinary.
    kStream.SaveLinkID(m_pkFieldObj);
    kStream.WriteValue(m_fMagnitude);
    kStream.WriteValue(m_fAttenuation);
    kStream.WriteBool(m_bUseMaxDistance);
    kStream.WriteValue(m_fMaxDistance);
}

bool NiPSysFieldModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    // The cast relies on the base comparison above having turned away objects of another type.
    NiPSysFieldModifier* pkOther = static_cast<NiPSysFieldModifier*>(pkObject);
    return ParticleLinks::LinksEqual(m_pkFieldObj, pkOther->m_pkFieldObj) &&
           m_fMagnitude == pkOther->m_fMagnitude && m_fAttenuation == pkOther->m_fAttenuation &&
           m_bUseMaxDistance == pkOther->m_bUseMaxDistance &&
           m_fMaxDistance == pkOther->m_fMaxDistance;
}

void NiPSysFieldModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysFieldModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("Field Object", ParticleLinks::NameOrNone(m_pkFieldObj)));
    pkStrings->Add(FormatViewerFloat("Magnitude", m_fMagnitude));
    pkStrings->Add(FormatViewerFloat("Attenuation", m_fAttenuation));
    pkStrings->Add(FormatViewerBool("Use Max Distance", m_bUseMaxDistance));
    pkStrings->Add(FormatViewerFloat("Max Distance", m_fMaxDistance));
}
