#pragma once
// Decides whether a frame that is due has to be drawn and presented again. Everything that can
// change what the screen shows is summed up in a FrameSignature: the input and window messages
// taken, the game clock (the scene's objects, plants, water, weather and particles all run on
// it), the camera, the GUI's drawn content, the cursor and the requests that need a picture
// (screenshots). A due frame is drawn when its signature differs from the last drawn one's,
// when something asks for every frame (a video, the frame-rate meter, screen-space objects),
// and for a short settling time after the last change, so that work a change sets off in a
// later tick (a graphic made on the next update, a text laid out a frame late) is shown too.
// While nothing changes, the frame is skipped: no drawing and no present.
#include <array>
#include <cstddef>
#include <cstdint>

struct FrameSignature
{
    // Window messages and input events handed out so far (a running count).
    uint64_t messages = 0;
    // The game clock in ticks: the scene moves only while it runs.
    int64_t gameTicks = 0;
    // The master camera: world rotation (9), translation (3), scale, frustum (6), viewport (4);
    // all zero without a camera.
    std::array<float, 23> camera{};
    bool hasCamera = false;
    // A hash of what the GUI draws (polygons, screen textures and their pixels' revisions).
    uint64_t gui = 0;
    int32_t cursorKind = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    // The terrain is being reshaped (it animates in real time, also while the game is paused).
    bool terrainBusy = false;
    // Something that must be drawn every frame: a screenshot request, a video, the frame-rate
    // meter, objects of the screen-space scene, a device that was reset.
    bool every = false;

    bool operator==(const FrameSignature&) const = default;
};

class FrameChangeMonitor
{
public:
    // Seconds a change keeps frames being drawn.
    static constexpr float kSettleSeconds = 1.0f;

    // Whether the frame due at time (seconds, rising) must be drawn; remembers the signature
    // of every drawn frame. The first frame is always drawn.
    bool NeedsFrame(const FrameSignature& now, float time);
    // The next due frame is drawn whatever its signature (a device reset, a new level).
    void Invalidate() { m_drawn = false; }

    uint64_t GetDrawnFrames() const { return m_drawnFrames; }
    uint64_t GetSkippedFrames() const { return m_skippedFrames; }

private:
    FrameSignature m_last;
    bool m_drawn = false;
    float m_changedAt = 0.0f;
    uint64_t m_drawnFrames = 0;
    uint64_t m_skippedFrames = 0;
};

// Mixes one value into a running 64-bit hash (FNV-1a over its bytes).
uint64_t HashBytes(uint64_t hash, const void* data, size_t size);
template <class T>
uint64_t HashValue(uint64_t hash, const T& value)
{
    return HashBytes(hash, &value, sizeof value);
}
constexpr uint64_t kHashSeed = 0xcbf29ce484222325ull;
