#include "engine/main/NiTexture.h"
#include "engine/main/NiInstanceList.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/system/EngineCriticalSection.h"

#include <mutex>

NiImplementRTTI(NiTexture, NiObjectNET);

NiTexture* NiTexture::ms_pkHead = nullptr;
NiTexture* NiTexture::ms_pkTail = nullptr;
bool NiTexture::ms_bMipmapByDefault = false;

namespace
{
EngineCriticalSection& TextureListLock()
{
    static EngineCriticalSection s_kLock;
    return s_kLock;
}

// Replacement images of the failure codes.
constexpr uint32_t kFirstErrorCode = 0x80000001;
constexpr uint32_t kErrorCodeCount = 6;
constexpr uint32_t kErrorImageSize = 8;

// Magenta on black for the first code, then the other colours of the set (0xAABBGGRR).
constexpr uint32_t kErrorColors[kErrorCodeCount][2] = {
    {0xFFFF00FF, 0xFF000000}, {0xFF0000FF, 0xFFFFFFFF}, {0xFF00FF00, 0xFF000000},
    {0xFFFF0000, 0xFFFFFFFF}, {0xFF00FFFF, 0xFF000000}, {0xFFFFFF00, 0xFF0000FF},
};

struct ErrorImages
{
    std::mutex kLock;
    NiTexture::ErrorPixelDataCallback pfnCallback = &NiTexture::MakeDefaultErrorPixelData;
    NiPixelData* apkImages[kErrorCodeCount] = {}; // counted
};

ErrorImages& GetErrorImages()
{
    static ErrorImages s_kImages;
    return s_kImages;
}

// Releases the images; the caller holds the lock.
void DropErrorImages(ErrorImages& kImages)
{
    for (NiPixelData*& pkImage : kImages.apkImages)
    {
        if (pkImage)
            pkImage->DecRefCount();
        pkImage = nullptr;
    }
}
} // namespace

void NiTexture::GetErrorColors(uint32_t uiCode, uint32_t& uiFirst, uint32_t& uiSecond)
{
    const uint32_t uiIndex = uiCode - kFirstErrorCode;
    uiFirst = uiIndex < kErrorCodeCount ? kErrorColors[uiIndex][0] : 0;
    uiSecond = uiIndex < kErrorCodeCount ? kErrorColors[uiIndex][1] : 0;
}

NiPixelData* NiTexture::MakeDefaultErrorPixelData(uint32_t uiCode, NiTexture*)
{
    const uint32_t uiIndex = uiCode - kFirstErrorCode;
    if (uiIndex >= kErrorCodeCount)
        return nullptr;
    NiPixelData* pkData =
        new NiPixelData(kErrorImageSize, kErrorImageSize, PixelFormatDesc::RGBA32(), 1);
    uint8_t* pucPixels = pkData->GetPixels(0);
    for (uint32_t y = 0; y < kErrorImageSize; ++y)
    {
        for (uint32_t x = 0; x < kErrorImageSize; ++x)
        {
            const uint32_t uiColor = kErrorColors[uiIndex][((x / 2) + (y / 2)) & 1];
            uint8_t* puc = pucPixels + (y * kErrorImageSize + x) * 4;
            puc[0] = uint8_t(uiColor);
            puc[1] = uint8_t(uiColor >> 8);
            puc[2] = uint8_t(uiColor >> 16);
            puc[3] = uint8_t(uiColor >> 24);
        }
    }
    return pkData;
}

NiPixelData* NiTexture::GetErrorPixelData(uint32_t uiCode, NiTexture* pkTexture)
{
    const uint32_t uiIndex = uiCode - kFirstErrorCode;
    if (uiIndex >= kErrorCodeCount)
        return nullptr;
    ErrorImages& kImages = GetErrorImages();
    std::lock_guard<std::mutex> kGuard(kImages.kLock);
    if (!kImages.apkImages[uiIndex])
    {
        NiPixelData* pkImage = kImages.pfnCallback(uiCode, pkTexture);
        if (pkImage)
            pkImage->IncRefCount();
        kImages.apkImages[uiIndex] = pkImage;
    }
    return kImages.apkImages[uiIndex];
}

void NiTexture::SetErrorPixelDataCallback(ErrorPixelDataCallback pfnCallback)
{
    ErrorImages& kImages = GetErrorImages();
    std::lock_guard<std::mutex> kGuard(kImages.kLock);
    kImages.pfnCallback = pfnCallback ? pfnCallback : &NiTexture::MakeDefaultErrorPixelData;
    DropErrorImages(kImages);
}

void NiTexture::ReleaseErrorPixelData()
{
    ErrorImages& kImages = GetErrorImages();
    std::lock_guard<std::mutex> kGuard(kImages.kLock);
    DropErrorImages(kImages);
}

void NiTexture::ListLock()
{
    TextureListLock().Lock();
}

void NiTexture::ListUnlock()
{
    TextureListLock().Unlock();
}

NiTexture::NiTexture()
{
    EngineLockGuard kGuard(TextureListLock());
    LinkInstanceAtTail<NiTexture>(this, &NiTexture::m_pkPrev, &NiTexture::m_pkNext, ms_pkHead,
                                  ms_pkTail);
}

NiTexture::~NiTexture()
{
    m_spRendererData.reset();
    EngineLockGuard kGuard(TextureListLock());
    UnlinkInstance<NiTexture>(this, &NiTexture::m_pkPrev, &NiTexture::m_pkNext, ms_pkHead,
                              ms_pkTail);
}

void NiTexture::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObjectNET::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTexture::ms_RTTI.GetName()));
}
