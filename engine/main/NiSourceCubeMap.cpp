/*
 * Keeps six face images, each with a file name, a platform file name and pixel data, and hands
 * them to the renderer as one cube map. The inherited single-image fields act as a window on the
 * current face: SelectFace fills them, while ReadPixelDataFromFile and ReleasePixelData change
 * both the inherited pixel data and the face's own slot. When a cube is streamed in, LoadBinary
 * reads names and link IDs, and may read the image files, before LinkObject attaches embedded
 * pixel data.
 */
#include "engine/main/NiSourceCubeMap.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineFile.h"

#include <cstring>
#include <string>

NiImplementRTTI(NiSourceCubeMap, NiSourceTexture);
NiImplementCreateObject(NiSourceCubeMap)

    NiSourceCubeMap::NiSourceCubeMap() = default;

NiSourceCubeMap::~NiSourceCubeMap() = default;

NiSourceCubeMap* NiSourceCubeMap::Create(const char* const apcFaceNames[FACE_COUNT],
                                         NiRenderer* pkRenderer, const TextureFormatPrefs& kPrefs)
{
    NiSourceCubeMap* pkCube = new NiSourceCubeMap;
    pkCube->m_kPrefs = kPrefs;
    for (uint32_t f = 0; f < FACE_COUNT; ++f)
    {
        // A null array is accepted and gives six faces without names; a null entry leaves just
        // that face without one.
        const char* pcName = apcFaceNames ? apcFaceNames[f] : nullptr;
        pkCube->m_apcFaceNames[f] = NiCopyText(pcName);
        if (pcName)
            pkCube->m_apcFacePlatformNames[f] = NiImageConverter::MakePlatformFileName(pcName);
    }
    // Precaching goes through the renderer passed in, not the global one that PrepareForRenderer
    // uses. Without a renderer the step is skipped and the cube is returned unprepared.
    if (pkRenderer && !pkRenderer->PrecacheCubeMap(pkCube))
    {
        delete pkCube; // never counted
        return nullptr;
    }
    return pkCube;
}

NiSourceCubeMap* NiSourceCubeMap::Create(NiPixelData* const apkFaces[FACE_COUNT],
                                         NiRenderer* pkRenderer, const TextureFormatPrefs& kPrefs)
{
    NiSourceCubeMap* pkCube = new NiSourceCubeMap;
    pkCube->m_kPrefs = kPrefs;
    for (uint32_t f = 0; f < FACE_COUNT; ++f)
        pkCube->m_aspFaces[f] = apkFaces ? apkFaces[f] : nullptr;
    if (pkRenderer && !pkRenderer->PrecacheCubeMap(pkCube))
    {
        delete pkCube;
        return nullptr;
    }
    return pkCube;
}

const char* NiSourceCubeMap::GetFaceFileName(uint32_t uiFace) const
{
    return uiFace < FACE_COUNT ? m_apcFaceNames[uiFace].get() : nullptr;
}

NiPixelData* NiSourceCubeMap::GetFacePixelData(uint32_t uiFace) const
{
    return uiFace < FACE_COUNT ? static_cast<NiPixelData*>(m_aspFaces[uiFace]) : nullptr;
}

void NiSourceCubeMap::SelectFace(uint32_t uiFace)
{
    // Out-of-range indexes are ignored, and so is the face already selected, whose inherited
    // fields are left untouched.
    if (uiFace >= FACE_COUNT || uiFace == m_uiCurrentFace)
        return;
    m_uiCurrentFace = uiFace;
    m_spPixelData = m_aspFaces[uiFace];
    // The names are copied because the face slot and the inherited field each own their text;
    // moving it would leave the face without a name.
    m_pcFileName = NiCopyText(m_apcFaceNames[uiFace].get());
    m_pcPlatformFileName = NiCopyText(m_apcFacePlatformNames[uiFace].get());
}

void NiSourceCubeMap::ReadPixelDataFromFile()
{
    const uint32_t f = m_uiCurrentFace;
    if (!m_apcFaceNames[f])
        return;
    NiImageConverter* pkConverter = NiImageConverter::GetImageConverter();
    NiPixelData* pkData =
        pkConverter ? pkConverter->ReadImage(m_apcFacePlatformNames[f].get(), m_aspFaces[f])
                    : nullptr;
    m_aspFaces[f] = pkData;
    m_spPixelData = pkData;
}

void NiSourceCubeMap::ReleasePixelData()
{
    m_spPixelData = nullptr;
    // Both references have to go, or the pixel data would stay alive through the other one. The
    // other five faces keep theirs.
    m_aspFaces[m_uiCurrentFace] = nullptr;
}

bool NiSourceCubeMap::PrepareForRenderer()
{
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    return !pkRenderer || pkRenderer->PrecacheCubeMap(this);
}

NiObject* NiSourceCubeMap::CreateClone(CloningProcess& kCloning)
{
    NiSourceCubeMap* pkClone = new NiSourceCubeMap;
    NiObjectNET::CopyMembers(pkClone, kCloning);
    pkClone->m_kPrefs = m_kPrefs;
    pkClone->m_bStatic = m_bStatic;
    pkClone->m_pcFileName = NiCopyText(m_pcFileName.get());
    pkClone->m_pcPlatformFileName = NiCopyText(m_pcPlatformFileName.get());
    pkClone->m_spPixelData = m_spPixelData;
    pkClone->m_uiCurrentFace = m_uiCurrentFace;
    for (uint32_t f = 0; f < FACE_COUNT; ++f)
    {
        pkClone->m_apcFaceNames[f] = NiCopyText(m_apcFaceNames[f].get());
        pkClone->m_apcFacePlatformNames[f] = NiCopyText(m_apcFacePlatformNames[f].get());
        // Pixel data is shared with the clone through counted pointers, while the names above are
        // separate copies.
        pkClone->m_aspFaces[f] = m_aspFaces[f];
    }
    return pkClone;
}

void NiSourceCubeMap::LoadBinary(NifStream& kStream)
{
    // Goes straight to NiTexture and skips NiSourceTexture's loader, because a cube block stores
    // six names and six links where that one reads a single name and at most one link.
    NiTexture::LoadBinary(kStream);
    uint8_t ucExternal = 0;
    kStream.ReadValue(ucExternal);
    for (uint32_t f = 0; f < FACE_COUNT; ++f)
    {
        m_apcFaceNames[f] = kStream.ReadString();
        m_apcFacePlatformNames[f] =
            m_apcFaceNames[f] ? NiImageConverter::MakePlatformFileName(m_apcFaceNames[f].get())
                              : nullptr;
        m_aspFaces[f] = nullptr;
    }
    if (m_apcFaceNames[0] && !m_pcFileName)
    {
        m_pcFileName = NiCopyText(m_apcFaceNames[0].get());
        m_pcPlatformFileName = NiCopyText(m_apcFacePlatformNames[0].get());
    }
    // LinkObject checks this count against FACE_COUNT before it resolves a face, so it must match
    // the number of IDs read below.
    kStream.PushLinkCount(FACE_COUNT);
    for (uint32_t f = 0; f < FACE_COUNT; ++f)
        kStream.ReadLinkID();
    if (ucExternal)
    {
        SearchPath& kPath = kStream.GetSearchPath();
        for (uint32_t f = 0; f < FACE_COUNT; ++f)
        {
            if (!m_apcFacePlatformNames[f])
                continue;
            kPath.SetFilePath(m_apcFacePlatformNames[f].get());
            kPath.Reset();
            std::string kCandidate;
            // The first candidate that exists wins: its path replaces the face's platform name,
            // and the image is read from there.
            while (kPath.Next(kCandidate))
            {
                if (FileExists(kCandidate, 0))
                {
                    m_apcFacePlatformNames[f] = NiCopyText(kCandidate.c_str());
                    // ReadPixelDataFromFile takes no face argument and works on the current face,
                    // so the index and the platform name must be set before the call.
                    m_uiCurrentFace = f;
                    ReadPixelDataFromFile();
                    break;
                }
            }
        }
    }
    uint32_t auiPrefs[3] = {TextureFormatPrefs::PIX_DEFAULT, TextureFormatPrefs::MIP_DEFAULT,
                            TextureFormatPrefs::ALPHA_DEFAULT};
    kStream.ReadValues(auiPrefs, 3);
    m_kPrefs.m_uiPixelLayout = auiPrefs[0];
    m_kPrefs.m_uiMipMapped = auiPrefs[1];
    m_kPrefs.m_uiAlphaFormat = auiPrefs[2];
    uint8_t ucStatic = 1;
    kStream.ReadValue(ucStatic);
    m_bStatic = ucStatic != 0;
}

void NiSourceCubeMap::LinkObject(NifStream& kStream)
{
    NiTexture::LinkObject(kStream);
    if (kStream.NextLinkCount() != FACE_COUNT)
        return;
    for (uint32_t f = 0; f < FACE_COUNT; ++f)
    {
        NiObject* pkFace = kStream.ResolveNextLink(&NiPixelData::ms_RTTI);
        // A null link leaves the slot alone, which preserves pixel data that LoadBinary already
        // read from the face's file.
        if (pkFace)
            m_aspFaces[f] = static_cast<NiPixelData*>(pkFace);
    }
}

bool NiSourceCubeMap::RegisterStreamables(NifStream& kStream)
{
    if (!NiSourceTexture::RegisterStreamables(kStream))
        return false;
    for (const NiPointer<NiPixelData>& spFace : m_aspFaces)
    {
        if (spFace)
            spFace->RegisterStreamables(kStream);
    }
    return true;
}

void NiSourceCubeMap::SaveBinary(NifStream& kStream)
{
    NiTexture::SaveBinary(kStream);
    // Face 0 alone decides this flag: 1 makes LoadBinary search the disk for the face files. The
    // fields that follow must keep the order LoadBinary reads them in.
    kStream.WriteValue(static_cast<uint8_t>(m_aspFaces[0] ? 0 : 1));
    for (uint32_t f = 0; f < FACE_COUNT; ++f)
        kStream.WriteString(m_apcFaceNames[f].get());
    for (uint32_t f = 0; f < FACE_COUNT; ++f)
        kStream.SaveLinkID(m_aspFaces[f]);
    kStream.WriteValue(m_kPrefs.m_uiPixelLayout);
    kStream.WriteValue(m_kPrefs.m_uiMipMapped);
    kStream.WriteValue(m_kPrefs.m_uiAlphaFormat);
    kStream.WriteValue(static_cast<uint8_t>(m_bStatic ? 1 : 0));
}

bool NiSourceCubeMap::IsEqual(NiObject* pkObject)
{
    if (!NiTexture::IsEqual(pkObject))
        return false;
    NiSourceCubeMap* pkOther = static_cast<NiSourceCubeMap*>(pkObject);
    for (uint32_t f = 0; f < FACE_COUNT; ++f)
    {
        const char* pcA = m_apcFaceNames[f].get();
        const char* pcB = pkOther->m_apcFaceNames[f].get();
        // Names match when both are null or both hold the same text; the mixed case is rejected
        // first so that strcmp is not given a null.
        if ((pcA == nullptr) != (pcB == nullptr) || (pcA && std::strcmp(pcA, pcB) != 0))
            return false;
        NiPixelData* pkA = m_aspFaces[f];
        NiPixelData* pkB = pkOther->m_aspFaces[f];
        if ((pkA == nullptr) != (pkB == nullptr) || (pkA && !pkA->IsEqual(pkB)))
            return false;
    }
    // The selected face and the platform names are not compared here, so a difference in those
    // alone does not make two cubes unequal.
    return m_kPrefs == pkOther->m_kPrefs && m_bStatic == pkOther->m_bStatic;
}

void NiSourceCubeMap::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiSourceTexture::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSourceCubeMap::ms_RTTI.GetName()));
}
