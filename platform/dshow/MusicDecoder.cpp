#include "platform/dshow/MusicDecoder.h"

#include <sndfile.h>

#include <algorithm>

namespace platform
{
MusicDecoder::~MusicDecoder()
{
    Close();
}

void MusicDecoder::Close()
{
    if (m_file)
        sf_close(m_file);
    m_file = nullptr;
    m_rate = m_fileChannels = m_outChannels = 0;
    m_frames = 0;
}

bool MusicDecoder::Open(const std::string& path)
{
    Close();
    SF_INFO info{};
    m_file = sf_open(path.c_str(), SFM_READ, &info);
    if (!m_file)
        return false;
    if (info.samplerate < kMinRate || info.samplerate > kMaxRate || info.channels < 1 ||
        info.channels > kMaxChannels || info.frames <= 0)
    {
        Close();
        return false;
    }
    m_rate = info.samplerate;
    m_fileChannels = info.channels;
    m_outChannels = info.channels == 1 ? 1 : 2;
    m_frames = info.frames;
    // A header that reads but a body that does not decode is no track.
    std::vector<int16_t> probe;
    if (Read(probe, 256) <= 0 || !SeekFrame(0))
    {
        Close();
        return false;
    }
    return true;
}

int64_t MusicDecoder::Read(std::vector<int16_t>& out, int64_t maxFrames)
{
    out.clear();
    if (!m_file || maxFrames <= 0)
        return 0;
    m_scratch.resize(static_cast<size_t>(maxFrames) * static_cast<size_t>(m_fileChannels));
    const sf_count_t got = sf_readf_short(m_file, m_scratch.data(), maxFrames);
    if (got <= 0)
        return 0;
    const int64_t frames = std::min<int64_t>(got, maxFrames);
    out.resize(static_cast<size_t>(frames) * static_cast<size_t>(m_outChannels));
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < m_outChannels; ++c)
            out[static_cast<size_t>(f * m_outChannels + c)] =
                m_scratch[static_cast<size_t>(f * m_fileChannels + c)];
    return frames;
}

bool MusicDecoder::SeekFrame(int64_t frame)
{
    if (!m_file)
        return false;
    frame = std::clamp<int64_t>(frame, 0, m_frames);
    return sf_seek(m_file, frame, SEEK_SET) == frame;
}
} // namespace platform
