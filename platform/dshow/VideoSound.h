#pragma once
// The sound track of a video: decoded audio frames converted to 16-bit PCM and queued on an
// OpenAL source of a device and context of the video's own (the sound device's context is
// left alone). Without an output device the sound is dropped and the video plays silent.
#include <cstdint>
#include <memory>

struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

namespace platform
{
class VideoSound
{
public:
    // Null when the stream cannot be decoded or no output device opens.
    static std::unique_ptr<VideoSound> Create(const AVCodecParameters& parameters);
    ~VideoSound();
    VideoSound(const VideoSound&) = delete;
    VideoSound& operator=(const VideoSound&) = delete;

    // Decodes one packet's data (the caller's packet) and queues what it yields.
    void Decode(const AVPacket& packet);
    void Play();
    void Stop();
    // Frees the buffers that have played.
    void Recycle();
    int32_t QueuedBuffers() const { return m_queued; }

private:
    struct State;
    explicit VideoSound(std::unique_ptr<State> state);
    void Queue(const AVFrame& frame);

    std::unique_ptr<State> m_state;
    int32_t m_queued = 0;
};
} // namespace platform
