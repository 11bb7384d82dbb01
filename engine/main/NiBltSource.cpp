/*
 * Manages images for blitting that come from a file name or from pixel data. Create builds a
 * source and asks the current renderer for its blit data at once, while a streamed source asks in
 * LinkObject, when its pixel data is known. The constructor and destructor link and unlink each
 * source in one shared list, under the same lock that ForEachBltSource holds during its walk.
 */
#include "engine/main/NiBltSource.h"
#include "engine/main/NiInstanceList.h"

#include "engine/main/NiImageConverter.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineCriticalSection.h"
#include "engine/system/EngineFile.h"

#include <string>

NiImplementRTTI(NiBltSource, NiObject);
NiImplementCreateObject(NiBltSource)

    NiBltSource* NiBltSource::ms_pkHead = nullptr;
NiBltSource* NiBltSource::ms_pkTail = nullptr;

namespace
{
EngineCriticalSection& BltListLock()
{
    // A local static is built on first use, so the lock is ready even for a source constructed
    // during static initialisation.
    static EngineCriticalSection s_kLock;
    return s_kLock;
}
} // namespace

void NiBltSource::ListLock()
{
    BltListLock().Lock();
}

void NiBltSource::ListUnlock()
{
    BltListLock().Unlock();
}

NiBltSource::NiBltSource()
{
    EngineLockGuard kGuard(BltListLock());
    LinkInstanceAtTail<NiBltSource>(this, &NiBltSource::m_pkPrev, &NiBltSource::m_pkNext, ms_pkHead,
                                    ms_pkTail);
}

NiBltSource::~NiBltSource()
{
    // Renderer data and pixel data are released outside the lock, so destructors they set off
    // don't run while the list is held.
    m_spRendererData.reset();
    {
        EngineLockGuard kGuard(BltListLock());
        UnlinkInstance<NiBltSource>(this, &NiBltSource::m_pkPrev, &NiBltSource::m_pkNext, ms_pkHead,
                                    ms_pkTail);
    }
    m_spPixelData = nullptr;
}

bool NiBltSource::AskRenderer(NiBltSource* pkSource)
{
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    // Having no renderer counts as success: the source then exists without blit data. Only a
    // renderer that refuses gives false.
    return !pkRenderer || pkRenderer->CreateBltSourceData(pkSource);
}

NiBltSource* NiBltSource::Create(const char* pcFileName)
{
    // The new source is returned without a reference counted, so the caller should take it into a
    // NiBltSourcePtr.
    NiBltSource* pkSource = new NiBltSource;
    pkSource->m_pcFileName = NiCopyText(pcFileName);
    if (pcFileName)
        pkSource->m_pcPlatformFileName = NiImageConverter::MakePlatformFileName(pcFileName);
    if (!AskRenderer(pkSource))
    {
        delete pkSource; // never counted
        return nullptr;
    }
    return pkSource;
}

NiBltSource* NiBltSource::Create(NiPixelData* pkData)
{
    NiBltSource* pkSource = new NiBltSource;
    // The pixel data is shared through a counted pointer, not copied; deleting the source on
    // failure gives that reference back.
    pkSource->m_spPixelData = pkData;
    if (!AskRenderer(pkSource))
    {
        delete pkSource;
        return nullptr;
    }
    return pkSource;
}

NiPixelData* NiBltSource::GetSourcePixelData() const
{
    return m_spPixelData;
}

uint32_t NiBltSource::GetWidth() const
{
    // The renderer's size takes precedence; without it the size of pixel level 0 is used, and with
    // neither the result is 0.
    if (m_spRendererData)
        return m_spRendererData->GetWidth();
    return m_spPixelData ? m_spPixelData->GetWidth(0) : 0;
}

uint32_t NiBltSource::GetHeight() const
{
    if (m_spRendererData)
        return m_spRendererData->GetHeight();
    return m_spPixelData ? m_spPixelData->GetHeight(0) : 0;
}

void NiBltSource::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    m_bHadPixelLink = false;
    uint8_t ucExternal = 0;
    kStream.ReadValue(ucExternal);
    if (ucExternal)
    {
        m_pcFileName = kStream.ReadString();
        if (!m_pcFileName)
            return;
        // The converted name is the fallback: it is replaced by the first candidate on the search
        // path that exists, and stays if none does.
        m_pcPlatformFileName = NiImageConverter::MakePlatformFileName(m_pcFileName.get());
        SearchPath& kPath = kStream.GetSearchPath();
        kPath.SetFilePath(m_pcPlatformFileName.get());
        kPath.Reset();
        std::string kCandidate;
        while (kPath.Next(kCandidate))
        {
            if (FileExists(kCandidate, 0))
            {
                m_pcPlatformFileName = NiCopyText(kCandidate.c_str());
                break;
            }
        }
        return;
    }
    uint8_t ucHasData = 0;
    kStream.ReadValue(ucHasData);
    if (ucHasData)
    {
        // Only the link is read here. The flag tells LinkObject to resolve one, so that links read
        // and links resolved stay in step.
        m_bHadPixelLink = true;
        kStream.ReadLinkID();
    }
}

void NiBltSource::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    if (m_bHadPixelLink)
        m_spPixelData = static_cast<NiPixelData*>(kStream.ResolveNextLink(&NiPixelData::ms_RTTI));
    m_bHadPixelLink = false;
    // Done after linking because the pixel data wasn't available during loading. Unlike in Create,
    // a refusal by the renderer leaves the source in place.
    if (NiRenderer* pkRenderer = NiRenderer::GetRenderer())
        pkRenderer->CreateBltSourceData(this);
}

bool NiBltSource::RegisterStreamables(NifStream& kStream)
{
    if (!NiObject::RegisterStreamables(kStream))
        return false;
    // Matches SaveBinary, which writes a pixel link only when there is no file name; the two
    // conditions must change together.
    if (!m_pcFileName && m_spPixelData)
        m_spPixelData->RegisterStreamables(kStream);
    return true;
}

void NiBltSource::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    if (m_pcFileName)
    {
        kStream.WriteValue(static_cast<uint8_t>(1));
        // The platform name isn't saved, since LoadBinary works it out again. Pixel data held
        // beside a file name isn't written either.
        kStream.WriteString(m_pcFileName.get());
        return;
    }
    kStream.WriteValue(static_cast<uint8_t>(0));
    kStream.WriteValue(static_cast<uint8_t>(m_spPixelData ? 1 : 0));
    if (m_spPixelData)
        kStream.SaveLinkID(m_spPixelData);
}

bool NiBltSource::IsEqual(NiObject* pkObject)
{
    return NiObject::IsEqual(pkObject);
}

void NiBltSource::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBltSource::ms_RTTI.GetName()));
}
