// The presenter on the game window (an SDL renderer with one streaming texture, made with the
// output and destroyed with it, so the window is free again for the renderer of the game) and
// the null output of headless runs.
#include "platform/dshow/DShow.h"

#include <SDL.h>

namespace platform
{
namespace
{
class WindowVideoOutput final : public VideoOutput
{
public:
    explicit WindowVideoOutput(SDL_Renderer* renderer) : m_renderer(renderer)
    {
        Clear();
    }
    ~WindowVideoOutput() override
    {
        if (m_texture)
            SDL_DestroyTexture(m_texture);
        SDL_DestroyRenderer(m_renderer);
    }

    bool WantsSound() const override { return true; }

    void SetArea(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        m_area = SDL_Rect{x, y, width, height};
    }

    bool PresentFrame(const uint8_t* rgba, int32_t width, int32_t height) override
    {
        if (!m_texture || width != m_textureWidth || height != m_textureHeight)
        {
            if (m_texture)
                SDL_DestroyTexture(m_texture);
            m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
            m_textureWidth = width;
            m_textureHeight = height;
            if (!m_texture)
                return false;
        }
        if (SDL_UpdateTexture(m_texture, nullptr, rgba, width * 4) != 0)
            return false;
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, m_area.w > 0 ? &m_area : nullptr);
        SDL_RenderPresent(m_renderer);
        return true;
    }

    bool ShowPicture(const std::string& path, int32_t width, int32_t height) override
    {
        SDL_Surface* surface = SDL_LoadBMP(path.c_str());
        if (!surface)
            return false;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(m_renderer, surface);
        SDL_FreeSurface(surface);
        if (!texture)
            return false;
        const SDL_Rect target{0, 0, width, height};
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, texture, nullptr, &target);
        SDL_RenderPresent(m_renderer);
        SDL_DestroyTexture(texture);
        return true;
    }

    void Clear() override
    {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderPresent(m_renderer);
    }

private:
    SDL_Renderer* m_renderer;
    SDL_Texture* m_texture = nullptr;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    SDL_Rect m_area{0, 0, 0, 0};
};

class NullVideoOutput final : public VideoOutput
{
public:
    bool IsNull() const override { return true; }
    void SetArea(int32_t, int32_t, int32_t, int32_t) override {}
    bool PresentFrame(const uint8_t*, int32_t, int32_t) override { return true; }
    bool ShowPicture(const std::string& path, int32_t, int32_t) override
    {
        SDL_Surface* surface = SDL_LoadBMP(path.c_str());
        if (!surface)
            return false;
        SDL_FreeSurface(surface);
        return true;
    }
    void Clear() override {}
};
} // namespace

std::unique_ptr<VideoOutput> CreateWindowVideoOutput(HWND window)
{
    // The game's OpenGL device asks for a context version of its own. SDL's renderer would
    // replace a window made for another version by a new one, under the feet of the OpenGL
    // driver that still knows the old one (an X error at the extro, after the game has drawn):
    // with the default attributes the renderer takes the window as it is.
    SDL_GL_ResetAttributes();
    SDL_Renderer* renderer = SDL_CreateRenderer(static_cast<SDL_Window*>(window), -1, 0);
    if (!renderer)
        return nullptr;
    return std::make_unique<WindowVideoOutput>(renderer);
}

std::unique_ptr<VideoOutput> CreateNullVideoOutput()
{
    return std::make_unique<NullVideoOutput>();
}
} // namespace platform
