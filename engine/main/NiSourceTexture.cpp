/*
 * Holds a texture whose image comes from a file or from pixel data given by the caller or a
 * stream. Both create methods set the source and then, while ms_bPrepareAtOnce is true, call
 * PrepareForRenderer and return null if it fails. When streamed in, LoadBinary reads names and
 * format preferences and lets ResolveSharing swap in a texture the stream already knows,
 * LinkObject attaches embedded pixel data, and PostLinkObject prepares the result for the
 * renderer.
 */
#include "engine/main/NiSourceTexture.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineCriticalSection.h"
#include "engine/system/EngineFile.h"

#include <cstring>
#include <string>

NiImplementRTTI(NiSourceTexture, NiTexture);
NiImplementCreateObject(NiSourceTexture)

    bool NiSourceTexture::ms_bPrepareAtOnce = true;

std::unique_ptr<char[]> NiCopyText(const char* pcText)
{
    if (!pcText)
        return nullptr;
    const size_t uiLength = std::strlen(pcText);
    std::unique_ptr<char[]> spCopy(new char[uiLength + 1]);
    // The extra byte carries the terminator: "abc" has length 3 and copies 4 bytes.
    std::memcpy(spCopy.get(), pcText, uiLength + 1);
    return spCopy;
}

NiSourceTexture::NiSourceTexture() = default;

NiSourceTexture::~NiSourceTexture() = default;

NiSourceTexture* NiSourceTexture::CreateFromFile(const char* pcFileName,
                                                 const TextureFormatPrefs& kPrefs,
                                                 bool bLoadDirect)
{
    NiSourceTexture* pkTexture = new NiSourceTexture;
    pkTexture->m_kPrefs = kPrefs;
    pkTexture->m_bLoadDirect = bLoadDirect;
    pkTexture->SetFileNames(pcFileName);
    // With the flag off, or with no global renderer, nothing is prepared and creation still
    // succeeds.
    if (ms_bPrepareAtOnce && !pkTexture->PrepareForRenderer())
    {
        delete pkTexture; // never counted
        return nullptr;
    }
    return pkTexture;
}

NiSourceTexture* NiSourceTexture::CreateFromPixelData(NiPixelData* pkData,
                                                      const TextureFormatPrefs& kPrefs)
{
    NiSourceTexture* pkTexture = new NiSourceTexture;
    pkTexture->m_kPrefs = kPrefs;
    pkTexture->m_spPixelData = pkData;
    if (ms_bPrepareAtOnce && !pkTexture->PrepareForRenderer())
    {
        delete pkTexture; // never counted
        return nullptr;
    }
    return pkTexture;
}

void NiSourceTexture::SetFileNames(const char* pcFileName)
{
    // The platform name is derived from the original, so the two change together; a null name
    // clears both.
    m_pcFileName = NiCopyText(pcFileName);
    m_pcPlatformFileName =
        pcFileName ? NiImageConverter::MakePlatformFileName(pcFileName) : nullptr;
}

void NiSourceTexture::ChangeFileName(const char* pcFileName)
{
    SetFileNames(pcFileName);
}

NiPixelData* NiSourceTexture::GetSourcePixelData() const
{
    return m_spPixelData;
}

uint32_t NiSourceTexture::GetWidth() const
{
    // Renderer data takes precedence over the source pixels; with neither, the result is 0.
    if (m_spRendererData)
        return m_spRendererData->GetWidth();
    return m_spPixelData ? m_spPixelData->GetWidth(0) : 0;
}

uint32_t NiSourceTexture::GetHeight() const
{
    if (m_spRendererData)
        return m_spRendererData->GetHeight();
    return m_spPixelData ? m_spPixelData->GetHeight(0) : 0;
}

void NiSourceTexture::ReadPixelDataFromFile()
{
    // Pixel data already present is kept, so reading again after a name change takes a
    // ReleasePixelData call first.
    if (!m_pcFileName || m_spPixelData)
        return;
    if (NiImageConverter* pkConverter = NiImageConverter::GetImageConverter())
        m_spPixelData = pkConverter->ReadImage(m_pcPlatformFileName.get(), nullptr);
}

void NiSourceTexture::ReleasePixelData()
{
    m_spPixelData = nullptr;
}

bool NiSourceTexture::PrepareForRenderer()
{
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    return !pkRenderer || pkRenderer->PrecacheTexture(this);
}

NiObject* NiSourceTexture::CreateClone(CloningProcess& kCloning)
{
    NiSourceTexture* pkClone = new NiSourceTexture;
    NiObjectNET::CopyMembers(pkClone, kCloning);
    pkClone->m_kPrefs = m_kPrefs;
    pkClone->m_pcFileName = NiCopyText(m_pcFileName.get());
    pkClone->m_pcPlatformFileName = NiCopyText(m_pcPlatformFileName.get());
    pkClone->m_spPixelData = m_spPixelData;
    pkClone->m_bStatic = m_bStatic;
    pkClone->m_bLoadDirect = m_bLoadDirect;
    return pkClone;
}

void NiSourceTexture::ResolveSharing(NifStream& kStream, bool bExternal)
{
    if (!m_pcPlatformFileName)
        return;
    if (bExternal)
    {
        SearchPath& kPath = kStream.GetSearchPath();
        kPath.SetFilePath(m_pcPlatformFileName.get());
        kPath.Reset();
        std::string kCandidate;
        // The first pass looks for a texture already registered under one of the candidate paths.
        // With candidates a/x and b/x, a texture registered as b/x is chosen even if a/x exists on
        // disk.
        while (kPath.Next(kCandidate))
        {
            if (NiObject* pkFound = kStream.GetTexture(kCandidate.c_str(), this))
            {
                m_pcPlatformFileName = NiCopyText(kCandidate.c_str());
                kStream.ReplaceCurrentObject(pkFound);
                return;
            }
        }
        // The first pass ran the path to its end, so it must be rewound before the search on disk.
        kPath.Reset();
        // The first file that exists gives its path to this texture, which is registered under it
        // so that later blocks can share it. If none exists, the platform name stays as it was and
        // nothing is registered.
        while (kPath.Next(kCandidate))
        {
            if (FileExists(kCandidate, 0))
            {
                m_pcPlatformFileName = NiCopyText(kCandidate.c_str());
                kStream.SetTexture(kCandidate.c_str(), this);
                return;
            }
        }
        return;
    }
    if (NiObject* pkFound = kStream.GetTexture(m_pcPlatformFileName.get(), this))
        kStream.ReplaceCurrentObject(pkFound);
    else
        kStream.SetTexture(m_pcPlatformFileName.get(), this);
}

void NiSourceTexture::LoadBinary(NifStream& kStream)
{
    // The stream may replace this texture by a shared one (the stream keeps it alive until
    // this call returns).
    NiTexture::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    m_pcFileName.reset();
    m_pcPlatformFileName.reset();
    m_spPixelData = nullptr;

    uint8_t ucExternal = 0;
    kStream.ReadValue(ucExternal);
    // In the older layout only external textures store a name, and a second flag tells whether an
    // internal one has a link. Each branch pushes a count of 0 or 1 to match the IDs it reads.
    if (uiVersion < NifStream::MakeVersion(10, 0, 1, 4))
    {
        if (ucExternal)
        {
            m_pcFileName = kStream.ReadString();
            kStream.PushLinkCount(0);
        }
        else
        {
            uint8_t ucInternal = 0;
            kStream.ReadValue(ucInternal);
            if (ucInternal)
            {
                kStream.PushLinkCount(1);
                kStream.ReadLinkID();
            }
            else
                kStream.PushLinkCount(0);
        }
    }
    else
    {
        m_pcFileName = kStream.ReadString();
        // Newer files store both a name and a link ID whichever source is in use, so the count is
        // 1 even for external textures.
        kStream.PushLinkCount(1);
        kStream.ReadLinkID();
    }
    if (m_pcFileName)
        m_pcPlatformFileName = NiImageConverter::MakePlatformFileName(m_pcFileName.get());

    uint32_t auiPrefs[3] = {TextureFormatPrefs::PIX_DEFAULT, TextureFormatPrefs::MIP_DEFAULT,
                            TextureFormatPrefs::ALPHA_DEFAULT};
    // Sharing is resolved before the rest of the block is read; the block is read in full
    // either way.
    ResolveSharing(kStream, ucExternal != 0);
    kStream.ReadValues(auiPrefs, 3);
    if (uiVersion < NifStream::MakeVersion(3, 3, 0, 12) && auiPrefs[0] == 4)
        auiPrefs[0] = TextureFormatPrefs::PIX_DEFAULT;
    else if (uiVersion >= NifStream::MakeVersion(3, 3, 0, 12) &&
             uiVersion < NifStream::MakeVersion(5, 0, 0, 1) && auiPrefs[0] == 5)
        auiPrefs[0] = TextureFormatPrefs::PIX_DEFAULT;
    m_kPrefs.m_uiPixelLayout = auiPrefs[0];
    m_kPrefs.m_uiMipMapped = auiPrefs[1];
    m_kPrefs.m_uiAlphaFormat = auiPrefs[2];
    uint8_t ucStatic = 1;
    kStream.ReadValue(ucStatic);
    m_bStatic = ucStatic != 0;
    // Earlier files do not hold this byte; reading it from them would consume data that belongs to
    // whatever follows.
    if (uiVersion >= NifStream::MakeVersion(10, 1, 0, 103))
    {
        uint8_t ucDirect = 0;
        kStream.ReadValue(ucDirect);
        m_bLoadDirect = ucDirect != 0;
    }
}

void NiSourceTexture::LinkObject(NifStream& kStream)
{
    NiTexture::LinkObject(kStream);
    // A count of 0 means LoadBinary read no ID, so resolving one here would take a link that is
    // not this texture's.
    if (kStream.NextLinkCount())
        m_spPixelData = static_cast<NiPixelData*>(kStream.ResolveNextLink(&NiPixelData::ms_RTTI));
}

bool NiSourceTexture::RegisterStreamables(NifStream& kStream)
{
    if (!NiTexture::RegisterStreamables(kStream))
        return false;
    if (m_spPixelData)
        m_spPixelData->RegisterStreamables(kStream);
    return true;
}

void NiSourceTexture::SaveBinary(NifStream& kStream)
{
    NiTexture::SaveBinary(kStream);
    kStream.WriteValue(static_cast<uint8_t>(m_spPixelData ? 0 : 1));
    kStream.WriteString(m_pcFileName.get());
    kStream.SaveLinkID(m_spPixelData);
    kStream.WriteValue(m_kPrefs.m_uiPixelLayout);
    kStream.WriteValue(m_kPrefs.m_uiMipMapped);
    kStream.WriteValue(m_kPrefs.m_uiAlphaFormat);
    kStream.WriteValue(static_cast<uint8_t>(m_bStatic ? 1 : 0));
    kStream.WriteValue(static_cast<uint8_t>(m_bLoadDirect ? 1 : 0));
}

void NiSourceTexture::PostLinkObject(NifStream& kStream)
{
    NiTexture::PostLinkObject(kStream);
    // Preparation waits until now because embedded pixel data is not attached before LinkObject.
    // The result is ignored, so a failure does not stop the load.
    if (ms_bPrepareAtOnce)
    {
        EngineLockGuard kGuard(NifStream::GetStreamLock());
        PrepareForRenderer();
    }
}

bool NiSourceTexture::IsEqual(NiObject* pkObject)
{
    if (!NiTexture::IsEqual(pkObject))
        return false;
    NiSourceTexture* pkOther = static_cast<NiSourceTexture*>(pkObject);
    const char* pcA = m_pcFileName.get();
    const char* pcB = pkOther->m_pcFileName.get();
    // The original name is compared, not the platform name, which ResolveSharing may have replaced
    // with a path found in the search.
    if ((pcA == nullptr) != (pcB == nullptr) || (pcA && std::strcmp(pcA, pcB) != 0))
        return false;
    if ((m_spPixelData == nullptr) != (pkOther->m_spPixelData == nullptr) ||
        (m_spPixelData && !m_spPixelData->IsEqual(pkOther->m_spPixelData)))
        return false;
    return m_kPrefs == pkOther->m_kPrefs && m_bStatic == pkOther->m_bStatic &&
           m_bLoadDirect == pkOther->m_bLoadDirect;
}

void NiSourceTexture::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTexture::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSourceTexture::ms_RTTI.GetName()));
}
