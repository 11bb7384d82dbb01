#pragma once
// Reads a music file as 16-bit PCM, mono or stereo (further channels are dropped): Ogg files
// through libavformat and libavcodec, every other kind (wav, mp3, ...) through libsndfile,
// whose Ogg reader keeps memory of damaged Vorbis headers for good. Damaged, truncated or
// unknown files fail to open.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace platform
{
class MusicDecoder
{
public:
    static constexpr int32_t kMinRate = 1000;
    static constexpr int32_t kMaxRate = 384000;
    static constexpr int32_t kMaxChannels = 64;

    MusicDecoder();
    ~MusicDecoder();
    MusicDecoder(const MusicDecoder&) = delete;
    MusicDecoder& operator=(const MusicDecoder&) = delete;

    // Opens the file and decodes its first frames to make sure it can be decoded.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_file != nullptr || m_ogg != nullptr; }

    int32_t GetRate() const { return m_rate; }
    // 1 or 2: the channels handed out.
    int32_t GetChannels() const { return m_outChannels; }
    int64_t GetFrames() const { return m_frames; }
    int64_t GetDurationMs() const { return m_rate ? m_frames * 1000 / m_rate : 0; }

    // Decodes up to maxFrames frames into out (resized to frames x channels); 0 at the end or
    // when the stream breaks.
    int64_t Read(std::vector<int16_t>& out, int64_t maxFrames);
    bool SeekFrame(int64_t frame);

private:
    struct OggStream;
    bool OpenOgg(const std::string& path);

    std::unique_ptr<OggStream> m_ogg;
    sf_private_tag* m_file = nullptr;
    int32_t m_rate = 0;
    int32_t m_fileChannels = 0;
    int32_t m_outChannels = 0;
    int64_t m_frames = 0;
    std::vector<int16_t> m_scratch;
};
} // namespace platform
