#pragma once
// The mouse cursor: a textured 32 x 32 pixel quad around its hot spot, drawn on top of the
// scene through a screen-space camera of its own. The position stays inside a rectangle
// (left <= x < right, top <= y < bottom); show requests are counted, and the quad is part of
// the camera's scene while the count is above 0. The image can change at run time; the quad
// stays and only its texture is replaced.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "engine/main/NiViewerStrings.h"

#include <cstdint>

class NiAlphaProperty;
class NiRenderer;
class NiScreenGeometry;
class NiScreenSpaceCamera;
class NiSourceTexture;
class NiTexturingProperty;
class RuntimeType;

class NiCursor : public NiRefObject
{
public:
    static const RuntimeType ms_RTTI; // "NiCursor", no base record

    struct Rect
    {
        int32_t m_iLeft = 0;
        int32_t m_iRight = 0;
        int32_t m_iTop = 0;
        int32_t m_iBottom = 0;
    };

    // Null when the image cannot be loaded.
    static NiCursor* Create(NiRenderer* pkRenderer, const Rect& kRect, uint32_t uiFlags,
                            uint32_t uiHotSpotX, uint32_t uiHotSpotY, const char* pcImageFile);

    explicit NiCursor(NiRenderer* pkRenderer);
    ~NiCursor() override;
    NiCursor(const NiCursor&) = delete;
    NiCursor& operator=(const NiCursor&) = delete;

    virtual const RuntimeType* GetRTTI() const;
    virtual void AddViewerStrings(NiViewerStringsArray* pkStrings);
    // +1 for true, -1 for false; the new count.
    virtual int32_t Show(bool bShow);
    // Each coordinate is taken when it changes and lies inside the rectangle.
    virtual bool SetPosition(float fReserved, int32_t iX, int32_t iY);
    virtual bool Move(float fReserved, int32_t iDX, int32_t iDY);
    virtual void Draw();
    virtual void SetFlags(uint32_t uiFlags) { m_uiFlags = uiFlags; }
    virtual bool SetImage(const char* pcImageFile);
    virtual bool UpdateScreenGeometry();

    void SetRect(const Rect& kRect) { m_kRect = kRect; }
    const Rect& GetRect() const { return m_kRect; }
    int32_t GetX() const { return m_iX; }
    int32_t GetY() const { return m_iY; }
    int32_t GetShowCount() const { return m_iShowCount; }
    uint32_t GetFlags() const { return m_uiFlags; }
    uint32_t GetImageWidth() const { return m_uiImageWidth; }
    uint32_t GetImageHeight() const { return m_uiImageHeight; }
    NiScreenSpaceCamera* GetCamera() const;
    NiScreenGeometry* GetScreenGeometry() const;
    NiSourceTexture* GetTexture() const;

    static constexpr uint32_t kSize = 32; // the quad's side in pixels

protected:
    NiPointer<NiRenderer> m_spRenderer;
    NiPointer<NiScreenSpaceCamera> m_spCamera;
    uint32_t m_uiFlags = 0;
    uint32_t m_uiHotSpotX = 0;
    uint32_t m_uiHotSpotY = 0;
    uint32_t m_uiImageWidth = 0;
    uint32_t m_uiImageHeight = 0;
    NiPointer<NiAlphaProperty> m_spAlpha;
    NiPointer<NiSourceTexture> m_spTexture;
    NiPointer<NiTexturingProperty> m_spTexturing;
    NiPointer<NiScreenGeometry> m_spGeometry;
    int32_t m_iX = 0;
    int32_t m_iY = 0;
    int32_t m_iShowCount = 0;
    Rect m_kRect;
};

typedef NiPointer<NiCursor> NiCursorPtr;
