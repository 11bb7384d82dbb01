#pragma once
// An OpenGL context of the OpenGL device: headless through EGL's surfaceless platform, or on an
// SDL window made with OpenGL. Compatibility profile. The context is current on the thread
// that made it.
#include "platform/d3d9/D3D9Types.h"

#include <memory>
#include <string>

namespace platform::gl
{
class GLContext
{
public:
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Null with the reason in error.
    static std::unique_ptr<GLContext> CreateHeadless(std::string& error);
    static std::unique_ptr<GLContext> CreateForWindow(HWND window, std::string& error);

    // The window is an SDL window of this process made for OpenGL.
    static bool IsOpenGLWindow(HWND window);

    bool HasWindow() const { return m_window != nullptr; }
    HWND Window() const { return m_window; }
    bool MakeCurrent();
    // Makes the context current unless it already is.
    bool MakeCurrentIfNeeded();
    // The client size of an SDL window of this process; false for other handles.
    static bool WindowSize(HWND window, uint32_t& width, uint32_t& height);
    // Shows the default framebuffer (windows only).
    void Swap();
    void SetSwapInterval(int interval);
    // The window's drawable size in pixels.
    void DrawableSize(uint32_t& width, uint32_t& height) const;

private:
    GLContext() = default;

    // EGL
    void* m_display = nullptr;
    void* m_eglContext = nullptr;
    // SDL
    HWND m_window = nullptr;
    void* m_sdlContext = nullptr;
};
} // namespace platform::gl
