/*
 * Loads an image stored as a scene-graph file by letting a NifStream parse it and picking out the
 * pixel data. ReadFile and ReadHeader share that one stream, so both hold the lock throughout, go
 * through LoadSingle and empty the stream before returning.
 */
#include "engine/main/NIFImageReader.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NifStream.h"
#include "engine/main/PixelFormatDesc.h"

#include <strings.h>

NIFImageReader::NIFImageReader() : m_spStream(std::make_unique<NifStream>()) {}

// Defined here, where NifStream is a complete type, because the unique_ptr has to delete it.
NIFImageReader::~NIFImageReader() = default;

bool NIFImageReader::CanRead(const char* pcExtension) const
{
    return pcExtension && strcasecmp(pcExtension, ".nif") == 0;
}

// The stream owns the returned object, so the caller must finish with it before RemoveAllObjects
// and must already hold m_kLock. On failure the stream is left empty.
NiPixelData* NIFImageReader::LoadSingle(BinaryStream& kFile)
{
    m_spStream->RemoveAllObjects();
    if (!m_spStream->Load(kFile) || m_spStream->GetObjectCount() != 1)
    {
        m_spStream->RemoveAllObjects();
        return nullptr;
    }
    NiPixelData* pkData = NiDynamicCast(NiPixelData, m_spStream->GetObjectAt(0));
    if (!pkData)
        m_spStream->RemoveAllObjects();
    return pkData;
}

NiPixelData* NIFImageReader::ReadFile(BinaryStream& kFile, NiPixelData*)
{
    EngineLockGuard kGuard(m_kLock);
    NiPixelData* pkData = LoadSingle(kFile);
    if (!pkData)
        return nullptr;
    // The stream holds the loaded object; the caller gets its own uncounted copy, so that the
    // reader keeps nothing alive after the call.
    NiPixelData* pkResult = new NiPixelData(*pkData);
    m_spStream->RemoveAllObjects();
    return pkResult;
}

bool NIFImageReader::ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                                PixelFormatDesc& kFormat, bool& rbMipmapped)
{
    EngineLockGuard kGuard(m_kLock);
    NiPixelData* pkData = LoadSingle(kFile);
    if (!pkData)
        return false;
    ruiWidth = pkData->GetWidth(0);
    ruiHeight = pkData->GetHeight(0);
    kFormat = pkData->GetPixelFormat();
    rbMipmapped = pkData->GetNumMipmapLevels() > 1;
    m_spStream->RemoveAllObjects(); // releases the pixel data again
    return true;
}
