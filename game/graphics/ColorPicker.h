#pragma once
// Picking by colour: every candidate is drawn into a 32 x 32 target in a flat colour that
// encodes a number, one pixel is read back and its colour turned back into the object. The
// camera's frustum is shifted so that the pick position falls on the target's centre pixel
// (16, 16), whatever the screen size.
//
// Numbers: during one pick 4, 8, 12, ... in drawing order; number n is the opaque colour
// (n >> 16 & 255, n >> 8 & 255, n & 255) / 255, so a 32-bit target holds 0xFFRRGGBB with n in
// its low 24 bits. 0 is never handed out: a cleared black target finds nothing. The table
// from number to object lives from one BeginPick to the next.
#include "engine/main/NiColor.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "engine/main/NiTMap.h"
#include "engine/main/ViewFrustum.h"
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <functional>

class NiAVObject;
class NiCamera;
class NiDX9Renderer;
class NiRenderedTexture;
class NiRenderer;
namespace platform
{
class IDirect3DDevice9;
class IDirect3DTexture9;
} // namespace platform

class ColorPicker : public NiRefObject
{
public:
    static constexpr uint32_t kWidth = 32;
    static constexpr uint32_t kHeight = 32;

    // Keeps the renderer and its device, takes the screen size from the renderer's current
    // target and creates the targets.
    explicit ColorPicker(NiDX9Renderer* renderer);
    ~ColorPicker() override;
    ColorPicker(const ColorPicker&) = delete;
    ColorPicker& operator=(const ColorPicker&) = delete;

    // The 32 x 32 rendered texture and a system-memory texture of its format; whether the
    // system-memory texture exists.
    bool CreateTargets();
    // Both textures exist.
    bool HasTargets() const;
    // After a reset (before false) the rendered texture's device texture is fetched again.
    void OnDeviceReset(bool before);

    // Empties the table, draws from now on into the target through the shifted frustum of the
    // camera, with the target cleared and the renderer's scene open.
    void BeginPick(NiCamera* camera, uint32_t x, uint32_t y);
    // The next number's colour for the object.
    NiColorA AssignColor(NiAVObject* object);
    // Closes the scene, reads the centre pixel and gives the camera its frustum back; the
    // object drawn there, or null.
    NiAVObject* EndPick();

    NiCamera* GetCamera() const { return m_Camera; }
    uint32_t GetScreenWidth() const { return m_ScreenWidth; }
    uint32_t GetScreenHeight() const { return m_ScreenHeight; }
    platform::IDirect3DTexture9* GetTargetTexture() const { return m_TargetTexture; }
    // The number the object got in this pick; 0 when it got none.
    uint32_t FindNumber(const NiAVObject* object) const;
    static NiColorA ColorOfNumber(uint32_t number);

    // A test hook, run in EndPick after the scene is closed and before the read-back: a
    // device that does not rasterise lets the test write the centre pixel. Empty: none.
    using DrawnHook = std::function<void(ColorPicker&)>;
    static void SetDrawnHook(DrawnHook hook);

private:
    NiPointer<NiRenderer> m_Renderer;
    platform::IDirect3DDevice9* m_Device = nullptr; // one reference
    uint32_t m_ScreenWidth = 0;
    uint32_t m_ScreenHeight = 0;
    NiPointer<NiCamera> m_Camera;
    float m_PixelWidth = 0.0f;
    float m_PixelHeight = 0.0f;
    ViewFrustum m_SavedFrustum;
    platform::D3DFORMAT m_Format = platform::D3DFMT_UNKNOWN;
    platform::IDirect3DTexture9* m_TargetTexture = nullptr; // borrowed from the rendered texture
    platform::IDirect3DTexture9* m_MemoryTexture = nullptr; // one reference
    NiPointer<NiRenderedTexture> m_Target;
    uint32_t m_NextNumber = 0;
    NiTPointerMap<uint32_t, NiAVObject*> m_Objects{997};
};

using ColorPickerPtr = NiPointer<ColorPicker>;
