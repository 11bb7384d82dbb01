/*
 * Makes and drives one OpenGL 3.3 compatibility context, either on an SDL window or through EGL
 * with no surface. Each creator stores one native context handle, and the other methods choose SDL
 * or EGL by whether the SDL handle is set. Both creators hand back a context already current on
 * the calling thread, or null with the reason in `error`. The window is borrowed: it is never
 * destroyed here.
 */
#include "platform/d3d9/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

namespace platform::gl
{
namespace
{
#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

EGLDisplay SurfacelessDisplay(std::string& error)
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
    {
        error = "EGL has no platform displays";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // A non-null entry point does not prove the platform is supported, so the display needs its
    // own check.
    if (display == EGL_NO_DISPLAY)
    {
        error = "EGL has no surfaceless display";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    // Initialising an already initialised display succeeds without resetting it, so a second
    // headless device can pass through here.
    if (!eglInitialize(display, &major, &minor))
    {
        error = "EGL cannot be initialised";
        return EGL_NO_DISPLAY;
    }
    return display;
}
} // namespace

GLContext::~GLContext()
{
    if (m_sdlContext)
    {
        // This leaves the thread with no current context, even if another device's was bound; that
        // device gets its own back through MakeCurrentIfNeeded.
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_sdlContext));
    }
    if (m_eglContext)
    {
        EGLDisplay display = static_cast<EGLDisplay>(m_display);
        // Unbinds only its own context, so another device's EGL context stays current.
        if (eglGetCurrentContext() == m_eglContext)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(m_eglContext));
        // The display stays initialised: other devices of the process may still use it.
    }
}

std::unique_ptr<GLContext> GLContext::CreateHeadless(std::string& error)
{
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    // The bound API is per thread and starts as OpenGL ES; eglCreateContext reads it, so this must
    // come first.
    if (!eglBindAPI(EGL_OPENGL_API))
    {
        error = "EGL cannot bind OpenGL";
        return nullptr;
    }
    const EGLint compatibility[] = {EGL_CONTEXT_MAJOR_VERSION,
                                    3,
                                    EGL_CONTEXT_MINOR_VERSION,
                                    3,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
    // No config is needed because no surface is ever attached; the second EGL_NO_CONTEXT means no
    // objects are shared with another context.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, compatibility);
    if (context == EGL_NO_CONTEXT)
    {
        error = "EGL cannot make an OpenGL 3.3 compatibility context";
        return nullptr;
    }
    // From here the destructor frees the context, also when MakeCurrent fails below.
    std::unique_ptr<GLContext> made(new GLContext);
    made->m_display = display;
    made->m_eglContext = context;
    if (!made->MakeCurrent())
    {
        error = "EGL cannot make the context current";
        return nullptr;
    }
    return made;
}

namespace
{
// The window when SDL made it in this process (handles of tests are never looked into).
SDL_Window* KnownWindow(HWND window)
{
    // A null handle must stop here, since it would equal the null that SDL returns for an unused
    // id.
    if (!window || !SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    // Window ids count up from 1.
    for (Uint32 id = 1; id < 4096; ++id)
    {
        // Only pointers are compared. With windows 1 and 3 alive, id 2 gives null and the search
        // goes on; ids from 4096 up count as unknown.
        SDL_Window* known = SDL_GetWindowFromID(id);
        if (known == static_cast<SDL_Window*>(window))
            return known;
    }
    return nullptr;
}
} // namespace

bool GLContext::IsOpenGLWindow(HWND window)
{
    SDL_Window* known = KnownWindow(window);
    return known && (SDL_GetWindowFlags(known) & SDL_WINDOW_OPENGL) != 0;
}

// Size in window coordinates, which can differ from the pixels of DrawableSize on high-density
// screens. An unknown window returns false and leaves both outputs untouched.
bool GLContext::WindowSize(HWND window, uint32_t& width, uint32_t& height)
{
    SDL_Window* known = KnownWindow(window);
    if (!known)
        return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(known, &w, &h);
    width = w > 0 ? uint32_t(w) : 0;
    height = h > 0 ? uint32_t(h) : 0;
    return true;
}

std::unique_ptr<GLContext> GLContext::CreateForWindow(HWND window, std::string& error)
{
    if (!IsOpenGLWindow(window))
    {
        error = "the window is not an OpenGL window";
        return nullptr;
    }
    // SDL reads these attributes when it creates the context, so they are set before; they are
    // global and stay set for later contexts.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(static_cast<SDL_Window*>(window));
    if (!context)
    {
        error = std::string("SDL cannot make an OpenGL context: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<GLContext> made(new GLContext);
    made->m_window = window;
    made->m_sdlContext = context;
    if (!made->MakeCurrent())
    {
        error = "SDL cannot make the context current";
        return nullptr;
    }
    return made;
}

// SDL reports success as 0 and EGL as EGL_TRUE; both become true. Without a surface there is no
// default framebuffer, so headless drawing needs framebuffer objects.
bool GLContext::MakeCurrent()
{
    if (m_sdlContext)
        return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window),
                                  static_cast<SDL_GLContext>(m_sdlContext)) == 0;
    return eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(m_eglContext)) == EGL_TRUE;
}

// Asks which context this thread has bound and skips the costly switch when it is already this
// one.
bool GLContext::MakeCurrentIfNeeded()
{
    if (m_sdlContext)
        return SDL_GL_GetCurrentContext() == m_sdlContext || MakeCurrent();
    return eglGetCurrentContext() == m_eglContext || MakeCurrent();
}

void GLContext::Swap()
{
    if (m_sdlContext)
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window));
}

// The interval applies to the current context, so this one must be current first.
void GLContext::SetSwapInterval(int interval)
{
    if (m_sdlContext)
        SDL_GL_SetSwapInterval(interval);
}

void GLContext::DrawableSize(uint32_t& width, uint32_t& height) const
{
    // Headless contexts report 0 by 0.
    width = height = 0;
    if (!m_sdlContext)
        return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &w, &h);
    width = w > 0 ? uint32_t(w) : 0;
    height = h > 0 ? uint32_t(h) : 0;
}
} // namespace platform::gl
