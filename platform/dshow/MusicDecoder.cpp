/*
 * Turns a music file into interleaved 16-bit samples, mono or stereo. Open looks at the first
 * bytes and sends Ogg files to libavformat and libavcodec through OggStream, and others to
 * libsndfile; it then decodes a little as a trial and rewinds. Read and SeekFrame go to whichever
 * of the two is open. Positions and lengths are counted in frames, one sample per channel. Nothing
 * here locks, so calls on one decoder must not overlap.
 */
#include "platform/dshow/MusicDecoder.h"

#include <sndfile.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform
{
namespace
{
// The content decides, not the file extension. A file that cannot be opened or is shorter than
// four bytes counts as not Ogg and is left to libsndfile to judge.
bool StartsWithOggPage(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char magic[4] = {};
    const bool ogg = std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, "OggS", 4) == 0;
    std::fclose(file);
    return ogg;
}
} // namespace

// An Ogg file's first audio stream, decoded and converted to interleaved 16-bit samples.
struct MusicDecoder::OggStream
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int outChannels = 0;
    // Set when the container has no more packets; the decoder may still hold frames, so ended
    // follows later.
    bool inputEnded = false;
    bool ended = false;
    int64_t skipFrames = 0;     // frames still to drop after a seek
    int64_t position = 0;       // the next frame handed out
    int64_t length = 0;         // the stream's frames: decoders pad the last packet
    std::vector<int16_t> fifo;  // decoded, not yet handed out
    size_t fifoAt = 0;          // samples of fifo already handed out

    // These free functions accept pointers that are still null, so this also cleans up after an
    // Open that failed halfway.
    ~OggStream()
    {
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool Open(const std::string& path, int32_t& rate, int32_t& channels, int64_t& frames)
    {
        AVDictionary* options = nullptr;
        // Restricts libavformat to local files, and naming the ogg demuxer below keeps it from
        // probing for another container.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const AVInputFormat* ogg = av_find_input_format("ogg");
        const int opened = avformat_open_input(&format, path.c_str(), ogg, &options);
        // The dictionary still belongs to the caller after the open, whether or not that
        // succeeded.
        av_dict_free(&options);
        if (opened < 0 || avformat_find_stream_info(format, nullptr) < 0)
            return false;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream < 0 || static_cast<unsigned>(stream) >= format->nb_streams)
            return false;
        const AVStream* audio = format->streams[stream];
        const AVCodec* decoder = avcodec_find_decoder(audio->codecpar->codec_id);
        if (!decoder)
            return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, audio->codecpar) < 0)
            return false;
        codec->thread_count = 1;
        if (avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        const int sourceChannels = codec->ch_layout.nb_channels;
        if (codec->sample_rate < kMinRate || codec->sample_rate > kMaxRate || sourceChannels < 1 ||
            sourceChannels > kMaxChannels)
            return false;
        // The length comes from the stream in its own time base, or else from the container in
        // microseconds. A container duration of 90000000 at 44100 Hz gives 90 * 44100 = 3969000
        // frames. With neither the file is refused, because Read needs the length as its limit.
        int64_t duration = AV_NOPTS_VALUE;
        if (audio->duration != AV_NOPTS_VALUE && audio->duration > 0 &&
            audio->time_base.num > 0 && audio->time_base.den > 0)
            duration = av_rescale_q(audio->duration, audio->time_base,
                                    AVRational{1, codec->sample_rate});
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            duration = av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE},
                                    AVRational{1, codec->sample_rate});
        if (duration == AV_NOPTS_VALUE || duration <= 0)
            return false;
        outChannels = sourceChannels == 1 ? 1 : 2;
        AVChannelLayout in{};
        // An unspecified layout carries only a channel count, so the default layout for that count
        // tells the resampler which speaker is which.
        if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, sourceChannels);
        else if (av_channel_layout_copy(&in, &codec->ch_layout) < 0)
            return false;
        AVChannelLayout out{};
        av_channel_layout_default(&out, outChannels);
        // Input and output rates are equal: only the sample format and channel layout change.
        // Frame counts therefore stay the same, which lets length and skipFrames be applied to
        // converted samples. Sources with more than two channels are mixed down to stereo here.
        const int made = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16,
                                             codec->sample_rate, &in, codec->sample_fmt,
                                             codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (made < 0 || !resampler || swr_init(resampler) < 0)
            return false;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame)
            return false;
        rate = codec->sample_rate;
        channels = outChannels;
        frames = length = duration;
        return true;
    }

    // Decodes one more frame into the fifo; false at the end or when the stream breaks.
    bool DecodeMore()
    {
        // Asks the decoder for a frame first and feeds it a packet only when it wants more input,
        // since one packet may yield several frames or none.
        while (!ended)
        {
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0)
            {
                const bool ok = Convert();
                av_frame_unref(frame);
                if (!ok)
                    ended = true;
                return ok;
            }
            // EAGAIN means "send more input"; once the input has ended there is none, so stopping
            // here prevents an endless loop.
            if (received != AVERROR(EAGAIN) || inputEnded)
            {
                ended = true;
                return false;
            }
            if (av_read_frame(format, packet) < 0)
            {
                inputEnded = true;
                // A null packet puts the decoder into draining mode, so the frames it still holds
                // come out before the end is reported.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
            {
                const int sent = avcodec_send_packet(codec, packet);
                // A damaged packet is skipped and decoding goes on with the next one; other errors
                // end the stream.
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                {
                    av_packet_unref(packet);
                    ended = true;
                    return false;
                }
            }
            // Packets of other streams are released here too, because av_read_frame hands over a
            // reference each time.
            av_packet_unref(packet);
        }
        return false;
    }

    bool Convert()
    {
        // An empty frame is no failure; the caller simply asks for another.
        if (frame->nb_samples <= 0)
            return true;
        // This is an upper bound, so the fifo is grown by it and cut back to what swr_convert
        // really delivered.
        const int room = swr_get_out_samples(resampler, frame->nb_samples);
        if (room <= 0)
            return false;
        // Samples already handed out are removed before new ones arrive, which keeps the fifo from
        // growing over the whole track. It must happen before the old size is taken below.
        if (fifoAt > 0)
        {
            fifo.erase(fifo.begin(), fifo.begin() + static_cast<ptrdiff_t>(fifoAt));
            fifoAt = 0;
        }
        const size_t before = fifo.size();
        fifo.resize(before + static_cast<size_t>(room) * static_cast<size_t>(outChannels));
        uint8_t* target = reinterpret_cast<uint8_t*>(fifo.data() + before);
        const int got = swr_convert(resampler, &target, room,
                                    const_cast<const uint8_t**>(frame->extended_data),
                                    frame->nb_samples);
        if (got < 0)
        {
            fifo.resize(before);
            return false;
        }
        fifo.resize(before + static_cast<size_t>(got) * static_cast<size_t>(outChannels));
        // Frames before a seek's target are dropped.
        const int64_t drop = std::min<int64_t>(skipFrames, got);
        // Only the samples just added are cut. With skipFrames 1000 and frames of 576, the first
        // is dropped whole, leaving 424, and the second loses its first 424 and keeps 152.
        if (drop > 0)
        {
            fifo.erase(fifo.begin() + static_cast<ptrdiff_t>(before),
                       fifo.begin() + static_cast<ptrdiff_t>(before + drop * outChannels));
            skipFrames -= drop;
        }
        return true;
    }

    int64_t Read(std::vector<int16_t>& out, int64_t maxFrames)
    {
        // Padding after the real end is never handed out: with length 1000 and position 900, a
        // request for 256 becomes 100.
        maxFrames = std::min(maxFrames, length - position);
        if (maxFrames <= 0)
            return 0;
        const size_t wanted = static_cast<size_t>(maxFrames) * static_cast<size_t>(outChannels);
        // Decodes until the request is covered or nothing more comes; in the latter case the read
        // is short, and position advances only by what was delivered.
        while (fifo.size() - fifoAt < wanted && DecodeMore())
        {
        }
        const size_t take = std::min(wanted, fifo.size() - fifoAt);
        out.assign(fifo.begin() + static_cast<ptrdiff_t>(fifoAt),
                   fifo.begin() + static_cast<ptrdiff_t>(fifoAt + take));
        fifoAt += take;
        const auto got = static_cast<int64_t>(take / static_cast<size_t>(outChannels));
        position += got;
        return got;
    }

    // Rewinds to the beginning and leaves the skipping to Convert, so the target is exact to the
    // frame but the next Read takes longer the further in it lies.
    bool Seek(int64_t target)
    {
        if (av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        // Also takes the decoder out of draining mode, without which it would accept no packets
        // after the end was reached.
        avcodec_flush_buffers(codec);
        // Closing and initialising again drops samples the resampler still holds while keeping its
        // settings.
        swr_close(resampler);
        if (swr_init(resampler) < 0)
            return false;
        fifo.clear();
        fifoAt = 0;
        inputEnded = ended = false;
        // From the start, the frames before the target are decoded and dropped.
        skipFrames = target;
        // Already the target although nothing has been skipped yet, so Read's limit is right at
        // once; at target == length it returns 0 without decoding.
        position = target;
        return true;
    }
};

MusicDecoder::MusicDecoder() = default;

MusicDecoder::~MusicDecoder()
{
    Close();
}

void MusicDecoder::Close()
{
    if (m_file)
        sf_close(m_file);
    m_file = nullptr;
    m_ogg.reset();
    m_rate = m_fileChannels = m_outChannels = 0;
    m_frames = 0;
}

// The members take the stream only once it has opened; on failure it is destroyed on return and
// the format fields go back to zero.
bool MusicDecoder::OpenOgg(const std::string& path)
{
    auto stream = std::make_unique<OggStream>();
    if (!stream->Open(path, m_rate, m_outChannels, m_frames))
    {
        m_rate = m_outChannels = 0;
        m_frames = 0;
        return false;
    }
    m_fileChannels = m_outChannels;
    m_ogg = std::move(stream);
    return true;
}

bool MusicDecoder::Open(const std::string& path)
{
    Close();
    if (StartsWithOggPage(path))
    {
        // An Ogg file that fails here is not tried again with libsndfile.
        if (!OpenOgg(path))
            return false;
    }
    else
    {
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
    }
    // A header that reads but a body that does not decode is no track.
    std::vector<int16_t> probe;
    // The rewind matters as much as the trial read: without it playback would begin 256 frames in.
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
    if (maxFrames <= 0)
        return 0;
    if (m_ogg)
        return m_ogg->Read(out, maxFrames);
    if (!m_file)
        return 0;
    m_scratch.resize(static_cast<size_t>(maxFrames) * static_cast<size_t>(m_fileChannels));
    const sf_count_t got = sf_readf_short(m_file, m_scratch.data(), maxFrames);
    if (got <= 0)
        return 0;
    const int64_t frames = std::min<int64_t>(got, maxFrames);
    out.resize(static_cast<size_t>(frames) * static_cast<size_t>(m_outChannels));
    // Keeps the first two channels of a wider file and drops the others without mixing. With six
    // channels, frame 2 is read from samples 12 and 13 and written to 4 and 5.
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < m_outChannels; ++c)
            out[static_cast<size_t>(f * m_outChannels + c)] =
                m_scratch[static_cast<size_t>(f * m_fileChannels + c)];
    return frames;
}

bool MusicDecoder::SeekFrame(int64_t frame)
{
    // The end itself is a valid target; the next Read then returns 0.
    frame = std::clamp<int64_t>(frame, 0, m_frames);
    if (m_ogg)
        return m_ogg->Seek(frame);
    if (!m_file)
        return false;
    return sf_seek(m_file, frame, SEEK_SET) == frame;
}
} // namespace platform
