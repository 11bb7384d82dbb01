#pragma once
// An image meant to be copied to the screen by the renderer's blit operation: a file name or
// pixel data, with renderer data of its own. Every blit source is in the process-wide
// blit-source list from construction to destruction.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"
#include "engine/main/NiTexture.h"

#include <memory>

class NiPixelData;

class NiBltSource : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public : NiBltSource();
    ~NiBltSource() override;

    // Null when the current renderer cannot make its blit data.
    static NiBltSource* Create(const char* pcFileName);
    static NiBltSource* Create(NiPixelData* pkData);

    const char* GetFileName() const { return m_pcFileName.get(); }
    const char* GetPlatformFileName() const { return m_pcPlatformFileName.get(); }
    NiPixelData* GetSourcePixelData() const;
    TextureRendererData* GetRendererData() const { return m_spRendererData.get(); }
    void SetRendererData(TextureRendererData* pkData) { m_spRendererData.reset(pkData); }

    virtual uint32_t GetWidth() const;
    virtual uint32_t GetHeight() const;

    // Walks the list under its lock; the function returns false to stop.
    template <class F> static void ForEachBltSource(F&& fnVisit)
    {
        ListLock();
        for (NiBltSource* pk = ms_pkHead; pk; pk = pk->m_pkNext)
        {
            if (!fnVisit(pk))
                break;
        }
        ListUnlock();
    }

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    static bool AskRenderer(NiBltSource* pkSource);
    static void ListLock();
    static void ListUnlock();

    std::unique_ptr<char[]> m_pcFileName;
    std::unique_ptr<char[]> m_pcPlatformFileName;
    NiPointer<NiPixelData> m_spPixelData;
    std::unique_ptr<TextureRendererData> m_spRendererData;
    bool m_bHadPixelLink = false;
    NiBltSource* m_pkPrev = nullptr;
    NiBltSource* m_pkNext = nullptr;
    static NiBltSource* ms_pkHead;
    static NiBltSource* ms_pkTail;
};

typedef NiPointer<NiBltSource> NiBltSourcePtr;
