#pragma once
// The OpenGL device: the device layer on OpenGL (compatibility profile), the game's device.
// Headless (SDL's offscreen or dummy video, no window, or when asked) it draws through EGL's
// surfaceless platform; on a display through an OpenGL context of the SDL window. The back
// buffer and every render target are framebuffer objects; Present shows the back buffer in
// the window (swap interval 1 for presentation interval one) and does nothing more headless.
//
// Direct3D 9's conventions are kept here: row-vector matrices, depth 0 to 1, rows from the
// top, pixel centres on whole numbers, clockwise front faces, flat shading from the first
// vertex. The fixed-function pipeline is GLSL generated per state and cached. Programmable
// shaders are not available yet: creating one fails with D3DERR_NOTAVAILABLE.
//
// Threads: the context belongs to the thread that creates the device. Other threads may make,
// lock, fill and release resources (which keep a CPU copy uploaded on the context's thread
// when first drawn with); calls that draw or read pixels answer D3DERR_INVALIDCALL there.
//
// The device is never lost; Reset rebuilds the back buffer and the automatic depth buffer and
// keeps every resource.
#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <string>

namespace platform
{
struct OpenGLStatistics
{
    uint64_t draws = 0;
    uint64_t programsGenerated = 0;
    uint64_t programCacheHits = 0;
    uint64_t stateCallsMade = 0;  // state changes sent to OpenGL
    uint64_t stateCallsSaved = 0; // state changes the cache found redundant
    uint64_t uploads = 0;         // texture levels and buffer ranges sent to OpenGL
    uint64_t shadersTranslated = 0; // distinct shader codes translated (the rest from the cache)
};

enum class OpenGLPresentation
{
    Automatic, // the window when there is a display, else headless
    Headless,  // always EGL surfaceless
};

class OpenGLDriver final : public Direct3DRuntime
{
public:
    explicit OpenGLDriver(OpenGLPresentation presentation = OpenGLPresentation::Automatic);
    ~OpenGLDriver() override; // uninstalls itself when installed
    OpenGLDriver(const OpenGLDriver&) = delete;
    OpenGLDriver& operator=(const OpenGLDriver&) = delete;

    void Install();

    // Direct3DRuntime: Load checks that EGL offers its surfaceless platform.
    bool Load() override;
    void Unload() override;
    IDirect3D9* CreateDirect3D(uint32_t sdkVersion) override;

    // The OpenGL renderer's name ("llvmpipe ...") once a device was made, else "OpenGL".
    const std::string& RendererName() const;
    // Why Load failed, for the log.
    const std::string& LoadError() const { return m_loadError; }

    OpenGLPresentation Presentation() const { return m_presentation; }

private:
    OpenGLPresentation m_presentation;
    bool m_loaded = false;
    mutable std::string m_rendererName;
    std::string m_loadError;
};

// Counters of a device of this layer; false for other devices.
bool GetOpenGLStatistics(IDirect3DDevice9* device, OpenGLStatistics& statistics);

// Switches the drawing into the back buffer on or off (on at first). While off, draws and
// clears whose first target is the back buffer are left out and Present shows nothing new;
// render targets, resources and states go on as usual (the draw counter counts only the draws
// sent), so a program that looks at only some of its frames need not draw the others. False
// for other devices.
bool SetOpenGLBackBufferDrawing(IDirect3DDevice9* device, bool on);
} // namespace platform
