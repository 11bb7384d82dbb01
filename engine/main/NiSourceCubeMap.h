#pragma once
// A source texture with six face images; SelectFace copies a face into the inherited file
// name, platform name and pixel data.
#include "engine/main/NiSourceTexture.h"

class NiRenderer;

class NiSourceCubeMap : public NiSourceTexture
{
    NiDeclareRTTI NiDeclareStream

        public : static constexpr uint32_t FACE_COUNT = 6;

    ~NiSourceCubeMap() override;

    // With a renderer, its cube-map data is made at once; null when that fails.
    static NiSourceCubeMap* Create(const char* const apcFaceNames[FACE_COUNT],
                                   NiRenderer* pkRenderer, const TextureFormatPrefs& kPrefs);
    static NiSourceCubeMap* Create(NiPixelData* const apkFaces[FACE_COUNT], NiRenderer* pkRenderer,
                                   const TextureFormatPrefs& kPrefs);

    uint32_t GetCurrentFace() const { return m_uiCurrentFace; }
    void SelectFace(uint32_t uiFace);
    const char* GetFaceFileName(uint32_t uiFace) const;
    NiPixelData* GetFacePixelData(uint32_t uiFace) const;

    void ReadPixelDataFromFile() override;
    void ReleasePixelData() override;
    bool PrepareForRenderer() override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiSourceCubeMap();

private:
    uint32_t m_uiCurrentFace = 0;
    std::unique_ptr<char[]> m_apcFaceNames[FACE_COUNT];
    std::unique_ptr<char[]> m_apcFacePlatformNames[FACE_COUNT];
    NiPointer<NiPixelData> m_aspFaces[FACE_COUNT];
};

typedef NiPointer<NiSourceCubeMap> NiSourceCubeMapPtr;
