// Screenshots and level shots: the back buffer copied into a target texture and written to a
// file through the screenshot writer, with the wait cursor shown meanwhile.
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiTexture.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/GraphicSystemCaptures.h"
#include "game/graphics/GraphicUtil.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;

// Deleting needs the complete Captures type, which is available in this source file.
void GraphicSystemImpl::CapturesDeleter::operator()(Captures* captures) const
{
    delete captures;
}

bool GraphicSystemImpl::CreateScreenshotWriter()
{
    auto* renderer = NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
    if (!renderer)
        return false;
    if (!m_Captures)
        m_Captures.reset(new Captures);
    // An existing writer is kept, with the settings it read when it was made. Changed settings
    // take effect only after DeleteScreenshotWriter and another call here.
    if (!m_Captures->writer)
        m_Captures->writer = std::make_unique<ScreenshotWriter>(renderer);
    return true;
}

// Only the writer goes; the other contents of m_Captures stay until ReleaseCaptures.
void GraphicSystemImpl::DeleteScreenshotWriter()
{
    if (m_Captures)
        m_Captures->writer.reset();
}

void GraphicSystemImpl::ReleaseCaptures()
{
    m_Captures.reset();
}

ScreenshotWriter* GraphicSystemImpl::GetScreenshotWriter() const
{
    return m_Captures ? m_Captures->writer.get() : nullptr;
}

void GraphicSystemImpl::SaveScreenshot(const std::u16string& folder, const std::u16string& name,
                                       NiPointer<NiTexture> target, bool captureOnly,
                                       bool thumbnail)
{
    auto* renderer = NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
    IDirect3DDevice9* device = renderer ? renderer->GetD3DDevice() : nullptr;
    if (!device)
        return;
    // Back buffer 0 of the renderer's own swap chain.
    NiDX9OnscreenTarget* onscreen = renderer->GetBackBufferTarget();
    IDirect3DSurface9* backBuffer = onscreen ? onscreen->GetColorSurface() : nullptr;
    if (!backBuffer)
        return;
    // The extra reference keeps the surface alive through the copy and the file write. There is no
    // return before the matching Release at the end.
    backBuffer->AddRef();
    if (target)
        CopySurface(backBuffer, static_cast<NiTexture*>(target), 6); // surface into engine texture
    // The copy into the target texture above happens even without a writer; captureOnly stops
    // after it.
    if (!captureOnly && GetScreenshotWriter())
    {
        const std::u16string path =
            ComposeScreenshotPath(folder, name, platform::GetLocalDateTime());
        CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
        GetScreenshotWriter()->SaveNow(path, backBuffer, thumbnail);
        // The arrow comes back whether or not the file could be written, as the result of SaveNow
        // is not used.
        CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    }
    backBuffer->Release();
}
