#pragma once
// The light pattern that water throws on the ground under it: a numbered series of textures
// ("caust00", "caust01", ... of the graphic-data group "environment") played as a loop at a
// set number of loops per second of game time.
#include "engine/main/NiPointer.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <vector>

class NiTexture;

class CausticsFlipBookImpl
{
public:
    CausticsFlipBookImpl();
    virtual ~CausticsFlipBookImpl();
    CausticsFlipBookImpl(const CausticsFlipBookImpl&) = delete;
    CausticsFlipBookImpl& operator=(const CausticsFlipBookImpl&) = delete;

    // Starts from no frames and loads count frames; false, after an error entry, at the first
    // frame that cannot be loaded (the frames before it stay).
    bool Load(int32_t count, float loopsPerSecond);
    // Chooses the frame for the current game time; true when it differs from the previous one.
    // Without frames: false.
    bool UpdateFrame();
    // The same for a given game time in seconds.
    bool UpdateFrame(float gameTime);
    // The current frame's texture; null without frames.
    NiPointer<NiTexture> GetCurrentFrame() const;
    void ReleaseFrames();

    size_t GetFrameCount() const { return m_Frames.size(); }
    int32_t GetCurrentFrameIndex() const { return m_CurrentFrame; }
    float GetLoopsPerSecond() const { return m_LoopsPerSecond; }

private:
    std::vector<NiPointer<NiTexture>> m_Frames;
    float m_LoopsPerSecond = 1.0f;
    int32_t m_CurrentFrame = 0;
};

TAMBER_DECLARE_SYSTEM(CAUSTICS_FLIP_BOOK, CausticsFlipBookImpl)
