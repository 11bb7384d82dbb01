/*
 * Gives the float controller base its link to one emitter value, the planar angle. The class tests
 * whether a modifier fits, reads the current angle and writes a new one, working through the
 * inherited m_pkModifier. It adds no data of its own, so loading, linking and saving pass straight
 * to the base.
 */
#include "engine/particle/NiPSysEmitterPlanarAngleCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysEmitter.h"

NiImplementRTTI(NiPSysEmitterPlanarAngleCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysEmitterPlanarAngleCtlr)

    NiPSysEmitterPlanarAngleCtlr::NiPSysEmitterPlanarAngleCtlr() = default;

NiPSysEmitterPlanarAngleCtlr::NiPSysEmitterPlanarAngleCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysEmitterPlanarAngleCtlr::~NiPSysEmitterPlanarAngleCtlr() = default;

// ReadTargetValue and WriteTargetValue cast m_pkModifier to NiPSysEmitter without a test of their
// own, so the type accepted here must stay the type they cast to.
bool NiPSysEmitterPlanarAngleCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysEmitter, pkModifier);
}

float NiPSysEmitterPlanarAngleCtlr::ReadTargetValue() const
{
    return static_cast<const NiPSysEmitter*>(m_pkModifier)->GetPlanarAngle();
}

void NiPSysEmitterPlanarAngleCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysEmitter*>(m_pkModifier)->SetPlanarAngle(fValue);
}

NiObject* NiPSysEmitterPlanarAngleCtlr::CreateClone(CloningProcess& kCloning)
{
    // Starts from an empty controller and lets CopyMembers fill in the inherited state, which is
    // all the state there is.
    NiPSysEmitterPlanarAngleCtlr* pkClone = new NiPSysEmitterPlanarAngleCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysEmitterPlanarAngleCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysEmitterPlanarAngleCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysEmitterPlanarAngleCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysEmitterPlanarAngleCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysEmitterPlanarAngleCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysEmitterPlanarAngleCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    // The base goes first, so its strings come before this class's title.
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysEmitterPlanarAngleCtlr::ms_RTTI.GetName()));
}
