/*
 * Finds the object under a screen position by reading back one pixel of a small colour-coded
 * drawing. A pick has a fixed order: BeginPick redirects the renderer and narrows the camera, the
 * caller takes a colour from AssignColor for an object and draws it, and EndPick reads the pixel
 * and restores the camera. The number table and the saved frustum link these steps. Pixels are
 * copied from the rendered texture into a system-memory texture, which can be locked.
 */
#include "game/graphics/ColorPicker.h"

#include "engine/dx9/NiDX9RenderTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TextureData.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiRenderedTexture.h"
#include "platform/d3d9/D3D9.h"

#include <utility>

using namespace platform;

namespace
{
ColorPicker::DrawnHook& Hook()
{
    static ColorPicker::DrawnHook hook;
    return hook;
}

// Null for a missing texture or one without DirectX 9 data. No reference is added, so the caller
// must not release the result.
IDirect3DTexture9* DeviceTextureOf(NiRenderedTexture* texture)
{
    auto* data = texture ? dynamic_cast<NiDX9TextureData*>(texture->GetRendererData()) : nullptr;
    return data ? dynamic_cast<IDirect3DTexture9*>(data->GetD3DTexture()) : nullptr;
}

// Hands the camera's position, axes, frustum and port to the renderer for the next draws.
void PassCamera(NiRenderer& renderer, const NiCamera& camera)
{
    renderer.SetCameraData(camera.GetWorldLocation(), camera.GetWorldDirection(),
                           camera.GetWorldUpVector(), camera.GetWorldRightVector(),
                           camera.GetViewFrustum(), camera.GetViewPort(), false);
}
} // namespace

void ColorPicker::SetDrawnHook(DrawnHook hook)
{
    Hook() = std::move(hook);
}

ColorPicker::ColorPicker(NiDX9Renderer* renderer) : m_Renderer(renderer)
{
    if (renderer)
    {
        m_Device = renderer->GetD3DDevice();
        if (m_Device)
            m_Device->AddRef();
        if (NiDX9RenderTarget* target = renderer->GetCurrentRenderTarget())
        {
            m_ScreenWidth = target->GetWidth();
            m_ScreenHeight = target->GetHeight();
        }
    }
    CreateTargets();
}

ColorPicker::~ColorPicker()
{
    if (m_MemoryTexture)
        m_MemoryTexture->Release();
    if (m_Device)
        m_Device->Release();
    m_Camera = nullptr;
    m_Renderer = nullptr;
    m_Target = nullptr;
}

bool ColorPicker::CreateTargets()
{
    if (!m_Renderer || !m_Device)
        return false;
    m_Target = NiRenderedTexture::Create(kWidth, kHeight, m_Renderer);
    m_TargetTexture = DeviceTextureOf(m_Target);
    D3DSURFACE_DESC desc{};
    if (!m_TargetTexture || FAILED(m_TargetTexture->GetLevelDesc(0, &desc)))
        return false;
    // GetRenderTargetData copies only between surfaces of equal size and format, so the second
    // texture takes its format from the first.
    m_Format = desc.Format;
    if (!m_MemoryTexture && FAILED(m_Device->CreateTexture(kWidth, kHeight, 1, 0, m_Format,
                                                           D3DPOOL_SYSTEMMEM, &m_MemoryTexture)))
        m_MemoryTexture = nullptr;
    return m_MemoryTexture != nullptr;
}

bool ColorPicker::HasTargets() const
{
    return m_TargetTexture && m_MemoryTexture;
}

void ColorPicker::OnDeviceReset(bool before)
{
    if (!before)
        m_TargetTexture = DeviceTextureOf(m_Target);
}

void ColorPicker::BeginPick(NiCamera* camera, uint32_t x, uint32_t y)
{
    // A null camera turns the pick off: EndPick then returns null at once.
    m_Camera = camera;
    m_Objects.RemoveAll();
    m_NextNumber = 4;
    if (!camera)
        return;
    m_SavedFrustum = camera->GetViewFrustum();
    const ViewFrustum& f = m_SavedFrustum;
    m_PixelWidth = (f.m_fRight - f.m_fLeft) / float(m_ScreenWidth);
    m_PixelHeight = (f.m_fTop - f.m_fBottom) / float(m_ScreenHeight);
    const float halfWidth = float(kWidth >> 1), halfHeight = float(kHeight >> 1);
    ViewFrustum pick = f;
    // Example: with left -1, right 1 and a screen 800 wide, a pixel is 0.0025. For x = 400 the
    // left edge is -1 + 1 - 0.04 = -0.04 and the right edge 0.04, so target column 16 starts at 0,
    // just where screen column 400 does.
    pick.m_fLeft = f.m_fLeft + m_PixelWidth * float(x) - m_PixelWidth * halfWidth;
    pick.m_fRight = pick.m_fLeft + 2.0f * m_PixelWidth * halfWidth;
    pick.m_fTop = f.m_fTop - (m_PixelHeight * float(y) - m_PixelHeight * halfHeight);
    pick.m_fBottom = pick.m_fTop - 2.0f * m_PixelHeight * halfHeight;
    pick.m_bOrtho = false;

    if (!m_Renderer)
        return;
    // The target must be set before the clear, which would otherwise wipe the buffer in use until
    // now.
    m_Renderer->SetRenderTarget(m_Target);
    camera->AssignFrustum(pick);
    camera->Update(0.0f, true);
    PassCamera(*m_Renderer, *camera);
    m_Renderer->ClearBuffer(&camera->GetViewPort(),
                            NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
    m_Renderer->BeginFrame();
}

// Number 260 is 0x000104: red 0, green 1/255, blue 4/255.
NiColorA ColorPicker::ColorOfNumber(uint32_t number)
{
    return NiColorA(float((number >> 16) & 255) / 255.0f, float((number >> 8) & 255) / 255.0f,
                    float(number & 255) / 255.0f, 1.0f);
}

// The table keeps a plain pointer, so the object must live until EndPick. Asking twice for one
// object gives two numbers that both lead to it.
NiColorA ColorPicker::AssignColor(NiAVObject* object)
{
    const uint32_t number = m_NextNumber;
    m_Objects.SetAt(number, object);
    m_NextNumber += 4;
    return ColorOfNumber(number);
}

// The table is keyed by number, so this walks the numbers handed out; an object with several gets
// its lowest.
uint32_t ColorPicker::FindNumber(const NiAVObject* object) const
{
    for (uint32_t number = 4; number < m_NextNumber; number += 4)
    {
        NiAVObject* found = nullptr;
        if (m_Objects.GetAt(number, found) && found == object)
            return number;
    }
    return 0;
}

NiAVObject* ColorPicker::EndPick()
{
    if (!m_Camera)
        return nullptr;
    if (m_Renderer)
    {
        m_Renderer->EndFrame();
        m_Renderer->SetRenderTarget(nullptr);
    }
    if (Hook())
        Hook()(*this);

    NiAVObject* found = nullptr;
    if (HasTargets())
    {
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* memory = nullptr;
        if (SUCCEEDED(m_TargetTexture->GetSurfaceLevel(0, &target)) &&
            SUCCEEDED(m_MemoryTexture->GetSurfaceLevel(0, &memory)) && target && memory)
            m_Device->GetRenderTargetData(target, memory);
        if (target)
            target->Release();
        if (memory)
            memory->Release();

        // Right and bottom are exclusive: (16, 16, 17, 17) locks a single pixel, and pBits points
        // straight at it.
        const RECT centre{int32_t(kWidth / 2), int32_t(kHeight / 2), int32_t(kWidth / 2) + 1,
                          int32_t(kHeight / 2) + 1};
        IDirect3DSurface9* level = nullptr;
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(m_MemoryTexture->GetSurfaceLevel(0, &level)) && level)
        {
            if (SUCCEEDED(level->LockRect(&locked, &centre, D3DLOCK_READONLY)))
            {
                // Stays 0 for other formats; as no object has number 0, the lookup then finds
                // nothing.
                uint32_t pixel = 0;
                if (m_Format == D3DFMT_A8R8G8B8 || m_Format == D3DFMT_X8R8G8B8)
                {
                    // Both formats store blue first: bytes 04 01 00 FF become 0xFF000104, and the
                    // mask below drops the top byte, leaving 260.
                    const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
                    pixel = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) |
                            (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
                }
                level->UnlockRect();
                if (!m_Objects.GetAt(pixel & 0xFFFFFF, found))
                    found = nullptr;
            }
            level->Release();
        }
    }

    // Reached whether or not the read-back worked. The renderer needs the camera data again
    // because it still holds the shifted frustum.
    m_Camera->AssignFrustum(m_SavedFrustum);
    m_Camera->Update(0.0f, true);
    if (m_Renderer)
        PassCamera(*m_Renderer, *m_Camera);
    m_Camera = nullptr;
    return found;
}
