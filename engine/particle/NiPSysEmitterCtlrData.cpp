#include "engine/particle/NiPSysEmitterCtlrData.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiPSysEmitterCtlrData, NiObject);
NiImplementCreateObject(NiPSysEmitterCtlrData)

    namespace
{
    constexpr uint32_t kVersionBoolKeyType = NifStream::MakeVersion(10, 1, 0, 104);

    // A key-by-key copy through the key family of the channel's type.
    void CopyChannel(const KeyChannel& kSource, KeyChannel& kDest)
    {
        const uint32_t uiContent = kSource.GetContent();
        const uint32_t uiType = kSource.GetType();
        AnimationKeys::CreateKeyArrayFunction pfnCreate =
            AnimationKeys::GetCreateKeyArray(uiContent, uiType);
        AnimationKeys::CopyKeyFunction pfnCopy = AnimationKeys::GetCopyKey(uiContent, uiType);
        if (!kSource.HasKeys() || !pfnCreate || !pfnCopy)
            return;
        AnimationKey* pkKeys = pfnCreate(kSource.GetCount());
        const uint8_t ucStride = kSource.GetStride();
        for (uint32_t i = 0; i < kSource.GetCount(); ++i)
        {
            pfnCopy(AnimationKeys::GetKeyAt(pkKeys, i, ucStride),
                    AnimationKeys::GetKeyAt(kSource.GetKeys(), i, ucStride));
        }
        kDest.ReplaceKeys(pkKeys, kSource.GetCount(), uiType);
    }
} // namespace

NiPSysEmitterCtlrData::NiPSysEmitterCtlrData() = default;

NiPSysEmitterCtlrData::~NiPSysEmitterCtlrData() = default;

void NiPSysEmitterCtlrData::ReplaceBirthRateKeys(AnimationKey* pkKeys, uint32_t uiCount,
                                                 uint32_t uiType)
{
    m_kBirthRate.ReplaceKeys(pkKeys, uiCount, uiType);
}

void NiPSysEmitterCtlrData::ReplaceEmitterActiveKeys(AnimationKey* pkKeys, uint32_t uiCount,
                                                     uint32_t uiType)
{
    m_kEmitterActive.ReplaceKeys(pkKeys, uiCount, uiType);
}

NiObject* NiPSysEmitterCtlrData::CreateClone(CloningProcess& kCloning)
{
    NiPSysEmitterCtlrData* pkClone = new NiPSysEmitterCtlrData;
    NiObject::CopyMembers(pkClone, kCloning);
    CopyChannel(m_kBirthRate, pkClone->m_kBirthRate);
    CopyChannel(m_kEmitterActive, pkClone->m_kEmitterActive);
    return pkClone;
}

void NiPSysEmitterCtlrData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    m_kBirthRate.Load(kStream);
    // Older files imply the step type for the switch keys.
    m_kEmitterActive.Load(kStream, kStream.GetFileVersion() < kVersionBoolKeyType
                                       ? static_cast<int32_t>(AnimationKeys::STEPKEY)
                                       : -1);
}

void NiPSysEmitterCtlrData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiPSysEmitterCtlrData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiPSysEmitterCtlrData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    m_kBirthRate.Save(kStream);
    m_kEmitterActive.Save(kStream);
}

bool NiPSysEmitterCtlrData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    const NiPSysEmitterCtlrData* pkOther = static_cast<NiPSysEmitterCtlrData*>(pkObject);
    return m_kBirthRate.IsEqual(pkOther->m_kBirthRate) &&
           m_kEmitterActive.IsEqual(pkOther->m_kEmitterActive);
}

void NiPSysEmitterCtlrData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysEmitterCtlrData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("Num Birth Rate Keys", m_kBirthRate.GetCount()));
    const uint32_t uiType = m_kBirthRate.GetType();
    const char* pcType = uiType == AnimationKeys::LINKEY   ? "LINKEY"
                         : uiType == AnimationKeys::BEZKEY ? "BEZKEY"
                         : uiType == AnimationKeys::TCBKEY ? "TCBKEY"
                                                           : "Unknown";
    pkStrings->Add(FormatViewerString("Birth Rate Key Type", pcType));
    pkStrings->Add(FormatViewerUnsigned("Num Emitter Active Keys", m_kEmitterActive.GetCount()));
}
