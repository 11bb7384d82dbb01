#pragma once
// A texture whose image comes from a file or from pixel data in memory. Loading a scene-graph
// file finds the image file through the stream's search path and shares textures that were
// already loaded under the same file name.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiTexture.h"

#include <memory>

class NiPixelData;

class NiSourceTexture : public NiTexture
{
    NiDeclareRTTI NiDeclareStream

        public : ~NiSourceTexture() override;

    // Null when preparing at once fails.
    static NiSourceTexture* CreateFromFile(const char* pcFileName, const TextureFormatPrefs& kPrefs,
                                           bool bLoadDirect = false);
    static NiSourceTexture* CreateFromPixelData(NiPixelData* pkData,
                                                const TextureFormatPrefs& kPrefs);

    const char* GetFileName() const { return m_pcFileName.get(); }
    const char* GetPlatformFileName() const { return m_pcPlatformFileName.get(); }
    void ChangeFileName(const char* pcFileName);
    NiPixelData* GetSourcePixelData() const;
    bool GetStatic() const { return m_bStatic; }
    void SetStatic(bool bStatic) { m_bStatic = bStatic; }
    bool GetLoadDirect() const { return m_bLoadDirect; }

    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;

    virtual void ReadPixelDataFromFile();
    virtual void ReleasePixelData();
    virtual bool PrepareForRenderer();

    static bool GetPrepareAtOnce() { return ms_bPrepareAtOnce; }
    static void SetPrepareAtOnce(bool bOn) { ms_bPrepareAtOnce = bOn; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void PostLinkObject(NifStream& kStream) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiSourceTexture();
    void SetFileNames(const char* pcFileName);
    // Shares a texture already loaded under the name, or registers this one (the search path
    // is walked for external textures).
    void ResolveSharing(NifStream& kStream, bool bExternal);

    std::unique_ptr<char[]> m_pcFileName;
    std::unique_ptr<char[]> m_pcPlatformFileName;
    NiPointer<NiPixelData> m_spPixelData;
    bool m_bStatic = true;
    bool m_bLoadDirect = false;

    static bool ms_bPrepareAtOnce;
};

typedef NiPointer<NiSourceTexture> NiSourceTexturePtr;

// A heap copy of a text, null for null.
std::unique_ptr<char[]> NiCopyText(const char* pcText);
