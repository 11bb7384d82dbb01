#include "engine/main/NiImageConverter.h"

#include "engine/main/NIFImageReader.h"
#include "engine/main/NiPalette.h"
#include "engine/main/NiPixelData.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/EngineFile.h"
#include "engine/system/PathParts.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace
{
// The current converter and the platform sub-directory text. Both are built on first use and
// never destroyed: a converter may go away during process exit (its last reference held by an
// object with static storage or a system destroyed at exit), and its destructor then still
// frees the text. Were these ordinary function statics, the one constructed later would be
// destroyed first and the destructor would free the text a second time. The converter itself
// is released by the core library's shut-down.
struct ConverterState
{
    NiImageConverterPtr spConverter;
    std::unique_ptr<char[]> spSubdirectory;
};

ConverterState& State()
{
    alignas(ConverterState) static unsigned char s_acStorage[sizeof(ConverterState)];
    static ConverterState* s_pkState = new (s_acStorage) ConverterState();
    return *s_pkState;
}

NiImageConverterPtr& CurrentConverter()
{
    return State().spConverter;
}

std::unique_ptr<char[]>& PlatformSubdirectory()
{
    return State().spSubdirectory;
}

std::unique_ptr<char[]> CopyText(const char* pcText, size_t uiLength)
{
    std::unique_ptr<char[]> spCopy(new char[uiLength + 1]);
    std::memcpy(spCopy.get(), pcText, uiLength);
    spCopy[uiLength] = '\0';
    return spCopy;
}

constexpr uint32_t kFileBufferSize = 32768;
} // namespace

NiImageConverter::NiImageConverter() : m_spNIFReader(std::make_unique<NIFImageReader>()) {}

NiImageConverter::~NiImageConverter()
{
    // The sub-directory text belongs to the converters; a converter going away frees it.
    PlatformSubdirectory().reset();
}

bool NiImageConverter::ReadImageHeader(const char* pcFileName, PixelFormatDesc& kFormat,
                                       bool& rbMipmapped, uint32_t& ruiWidth, uint32_t& ruiHeight)
{
    if (!pcFileName)
        return false;
    PathParts kParts;
    kParts.Split(pcFileName);
    if (!m_spNIFReader->CanRead(kParts.extension.c_str()))
        return false;
    std::unique_ptr<BinaryStream> spFile = OpenEngineFile(pcFileName, 0, kFileBufferSize);
    if (!spFile || !spFile->IsGood())
        return false;
    return m_spNIFReader->ReadHeader(*spFile, ruiWidth, ruiHeight, kFormat, rbMipmapped);
}

NiPixelData* NiImageConverter::ReadImage(const char* pcFileName, NiPixelData* pkReuse)
{
    if (!pcFileName)
        return nullptr;
    PathParts kParts;
    kParts.Split(pcFileName);
    if (!m_spNIFReader->CanRead(kParts.extension.c_str()))
        return nullptr;
    std::unique_ptr<BinaryStream> spFile = OpenEngineFile(pcFileName, 0, kFileBufferSize);
    if (!spFile || !spFile->IsGood())
        return nullptr;
    return m_spNIFReader->ReadFile(*spFile, pkReuse);
}

bool NiImageConverter::CanConvertPixelData(const PixelFormatDesc& kSource,
                                           const PixelFormatDesc& kTarget)
{
    return kSource == kTarget;
}

NiPixelData* NiImageConverter::ConvertPixelData(NiPixelData& kSource,
                                                const PixelFormatDesc& kTarget,
                                                NiPixelData* pkDestination, bool)
{
    if (kSource.GetPixelFormat() != kTarget)
        return nullptr;
    if (pkDestination)
    {
        if (pkDestination == &kSource)
            return &kSource;
        if (pkDestination->GetPixelFormat() == kSource.GetPixelFormat() &&
            pkDestination->GetWidth(0) == kSource.GetWidth(0) &&
            pkDestination->GetHeight(0) == kSource.GetHeight(0) &&
            pkDestination->GetNumMipmapLevels() <= kSource.GetNumMipmapLevels())
        {
            for (uint32_t i = 0; i < pkDestination->GetNumMipmapLevels(); ++i)
            {
                const uint32_t uiSize =
                    std::min(kSource.GetSizeInBytes(i), pkDestination->GetSizeInBytes(i));
                if (uiSize)
                    std::memcpy(pkDestination->GetPixels(i), kSource.GetPixels(i), uiSize);
            }
            if (NiPalette* pkSourcePalette = kSource.GetPalette())
            {
                if (NiPalette* pkPalette = pkDestination->GetPalette())
                    *pkPalette = *pkSourcePalette;
                else
                    pkDestination->SetPalette(new NiPalette(*pkSourcePalette));
            }
            return pkDestination;
        }
    }
    return new NiPixelData(kSource);
}

void NiImageConverter::SetImageConverter(NiImageConverter* pkConverter)
{
    NiImageConverterPtr& rspCurrent = CurrentConverter();
    if (rspCurrent != pkConverter)
        rspCurrent = pkConverter;
}

NiImageConverter* NiImageConverter::GetImageConverter()
{
    return CurrentConverter();
}

void NiImageConverter::SetPlatformSubdirectory(const char* pcSubdirectory)
{
    PlatformSubdirectory() =
        pcSubdirectory ? CopyText(pcSubdirectory, std::strlen(pcSubdirectory)) : nullptr;
}

const char* NiImageConverter::GetPlatformSubdirectory()
{
    return PlatformSubdirectory().get();
}

std::unique_ptr<char[]> NiImageConverter::MakePlatformFileName(const char* pcFileName)
{
    if (!pcFileName)
        return nullptr;
    const char* pcSubdirectory = PlatformSubdirectory().get();
    if (!pcSubdirectory)
        return CopyText(pcFileName, std::strlen(pcFileName));
    PathParts kParts;
    kParts.Split(pcFileName);
    kParts.subDirectory = pcSubdirectory;
    std::string kMade = kParts.Make();
    // The name is built in a 260-byte buffer.
    if (kMade.size() > 259)
        kMade.resize(259);
    return CopyText(kMade.c_str(), kMade.size());
}
