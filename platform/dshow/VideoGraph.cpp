// The video graph on libavformat and libavcodec: the first video stream of a file is decoded
// frame by frame and each frame is shown when the clock reaches its time stamp. Only local
// files are read (the file protocol alone is allowed), and files that the image demuxers read
// (single pictures) are refused, as are streams of no size or of absurd size.
#include "platform/dshow/DShow.h"
#include "platform/dshow/VideoSound.h"
#include "platform/win32/Clock.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform
{
namespace
{
// Limits the RGBA copy of one frame to 8192 x 8192 x 4 bytes, which is 256 MiB.
constexpr int kMaxSide = 8192;
// Frames decoded in one pump at most, so a late clock never keeps the caller for long.
constexpr int kFramesPerPump = 8;

bool IsPictureFormat(const AVInputFormat* format)
{
    // "png_pipe" is caught by its ending, while "image2pipe" has no underscore and needs its own
    // test. The length check keeps substr within the name.
    const std::string_view name = format && format->name ? format->name : "";
    return name == "image2" || name == "image2pipe" ||
           (name.size() > 5 && name.substr(name.size() - 5) == "_pipe");
}
} // namespace

// Owns the libav objects of one open file. `frame` holds a single decoded picture: DecodeNext
// fills it, Pump keeps it until its time comes, and Convert turns it into `rgba`. Open may give up
// halfway, and the destructor then frees what exists, as the free functions accept null.
struct VideoGraph::Decoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    int soundStream = -1;
    std::unique_ptr<VideoSound> sound; // the sound track, when there is one and an output
    AVRational timeBase{1, 1000};
    bool inputEnded = false;
    bool decoderEnded = false;
    // Set while `frame` holds a picture that has not come up for showing yet.
    bool havePending = false;
    int64_t pendingMs = 0;
    // The first time stamp seen, which becomes time 0, since streams need not start at 0.
    int64_t firstPts = AV_NOPTS_VALUE;
    int64_t lastMs = 0;
    std::vector<uint8_t> rgba;

    ~Decoder()
    {
        sound.reset();
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool Open(const std::string& path, bool withSound)
    {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avformat_open_input(&format, path.c_str(), nullptr, &options);
        // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
        // on success and failure alike.
        av_dict_free(&options);
        if (opened < 0 || !format || IsPictureFormat(format->iformat))
            return false;
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0 || static_cast<unsigned>(stream) >= format->nb_streams)
            return false;
        AVStream* video = format->streams[stream];
        // Cover art in a music file appears as a video stream, but is no video.
        if (video->disposition & AV_DISPOSITION_ATTACHED_PIC)
            return false;
        const AVCodecParameters* parameters = video->codecpar;
        if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxSide ||
            parameters->height > kMaxSide)
            return false;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        if (!decoder)
            return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, parameters) < 0)
            return false;
        // One thread keeps the decoding in the caller's thread, without the delay of frame
        // threading.
        codec->thread_count = 1;
        if (avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        // Guards the later rescaling against a zero or negative time base.
        timeBase = video->time_base.num > 0 && video->time_base.den > 0 ? video->time_base
                                                                         : AVRational{1, 1000};
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet)
            return false;
        if (withSound)
        {
            // Naming the video stream as the related one prefers audio of the same program. While
            // `sound` is null, audio packets are dropped and the video plays silent.
            soundStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, stream, nullptr, 0);
            if (soundStream >= 0 && static_cast<unsigned>(soundStream) < format->nb_streams)
                sound = VideoSound::Create(*format->streams[soundStream]->codecpar);
        }
        // Something must decode: a file with a video header and no decodable picture is none.
        return DecodeNext();
    }

    // Decodes the next frame into `frame` (pendingMs its time); false at the end of the stream
    // or when it breaks.
    bool DecodeNext()
    {
        // Asks the decoder for a picture first and feeds it a packet only when it wants more,
        // because one packet may give no picture or several.
        while (!decoderEnded)
        {
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0)
            {
                // The size is checked again for each picture, as a stream can change it after the
                // header.
                if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxSide ||
                    frame->height > kMaxSide || frame->format < 0)
                {
                    decoderEnded = true;
                    return false;
                }
                // Time stamps become milliseconds since the first one: with a time base of 1/90000
                // and a first stamp of 90000, a stamp of 93600 gives 40 ms. Stamps before the
                // first give 0, and a picture without a stamp takes the time of the one before it.
                int64_t pts = frame->best_effort_timestamp;
                if (pts == AV_NOPTS_VALUE)
                    pendingMs = lastMs;
                else
                {
                    if (firstPts == AV_NOPTS_VALUE)
                        firstPts = pts;
                    pendingMs = std::max<int64_t>(
                        0, av_rescale_q(pts - firstPts, timeBase, AVRational{1, 1000}));
                }
                lastMs = pendingMs;
                havePending = true;
                return true;
            }
            // Covers both the regular end after draining and a decoder error.
            if (received != AVERROR(EAGAIN))
            {
                decoderEnded = true;
                return false;
            }
            // The decoder wants more input but there is none, so asking again would loop forever.
            if (inputEnded)
            {
                decoderEnded = true;
                return false;
            }
            const int read = av_read_frame(format, packet);
            // A read error counts as the end of the file. The null packet makes the decoder hand
            // out the pictures it still holds back, so the loop goes on.
            if (read < 0)
            {
                inputEnded = true;
                avcodec_send_packet(codec, nullptr); // drain
                continue;
            }
            if (packet->stream_index == stream)
            {
                const int sent = avcodec_send_packet(codec, packet);
                // A damaged packet is skipped and decoding continues with the next; other errors
                // end the video.
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                {
                    av_packet_unref(packet);
                    decoderEnded = true;
                    return false;
                }
            }
            else if (sound && packet->stream_index == soundStream)
                sound->Decode(*packet);
            // av_read_frame hands over a reference with each packet, including those of streams
            // not used here, so it is released before the next read.
            av_packet_unref(packet);
        }
        return false;
    }

    bool Convert()
    {
        // The context is reused while size and pixel format stay the same and replaced when they
        // change. The size is kept, so this converts only the pixel format.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), frame->width,
                                      frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                      nullptr, nullptr);
        if (!scaler)
            return false;
        // Rows are packed without padding, because PresentFrame is given no row length: 640 x 480
        // takes 1228800 bytes.
        rgba.resize(static_cast<size_t>(frame->width) * static_cast<size_t>(frame->height) * 4);
        uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
        int strides[4] = {frame->width * 4, 0, 0, 0};
        return sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes,
                         strides) == frame->height;
    }
};

VideoGraph::VideoGraph(VideoOutput& output) : m_output(output)
{
    // This setting belongs to the library and silences its log for the whole process.
    av_log_set_level(AV_LOG_QUIET);
}

// Defined here, where Decoder is a complete type and can be destroyed.
VideoGraph::~VideoGraph() = default;

bool VideoGraph::Open(const std::string& path)
{
    // The old video is closed first, and the new decoder is taken over only once it has opened, so
    // a failure leaves the graph empty. After success the first picture is already pending.
    Close();
    auto decoder = std::make_unique<Decoder>();
    // The null and recording outputs show nothing: their videos play silent.
    if (!decoder->Open(path, m_output.WantsSound()))
        return false;
    m_decoder = std::move(decoder);
    return true;
}

void VideoGraph::Close()
{
    m_running = false;
    m_decoder.reset();
    m_framesShown = 0;
    ClearEvents();
}

void VideoGraph::Run()
{
    // A second Run must not move the start time, or the pictures still to come would be held back.
    if (!m_decoder || m_running)
        return;
    m_running = true;
    m_startTime = TimeGetTime();
    if (m_decoder->sound)
        m_decoder->sound->Play();
}

void VideoGraph::Stop()
{
    m_running = false;
    if (m_decoder && m_decoder->sound)
        m_decoder->sound->Stop();
}

bool VideoGraph::HasSound() const
{
    return m_decoder && m_decoder->sound;
}

int64_t VideoGraph::GetDuration() const
{
    if (!m_decoder || m_decoder->format->duration == AV_NOPTS_VALUE)
        return 0;
    // libavformat gives the duration in microseconds: 2500000 becomes 2500 ms. An unknown duration
    // is reported as 0.
    return std::max<int64_t>(0, m_decoder->format->duration / 1000);
}

// Shows the pictures that are due and returns the milliseconds until the next one. A result of 0
// means that the video is not running, has ended, or may have more pictures due at once.
uint32_t VideoGraph::Pump()
{
    if (!m_running || !m_decoder)
        return 0;
    // With nothing to show to, the video completes on its first pump and nothing more is decoded.
    if (m_output.IsNull())
    {
        m_running = false;
        PostEvent(EC_COMPLETE);
        return 0;
    }
    if (m_decoder->sound)
    {
        m_decoder->sound->Recycle();
        if (m_decoder->sound->QueuedBuffers() > 0)
            m_decoder->sound->Play(); // also after running dry
    }
    // The unsigned difference stays right when the clock wraps: a start of 4294967290 and a time
    // of 10 give 16 ms.
    const int64_t elapsed = static_cast<uint32_t>(TimeGetTime() - m_startTime);
    for (int i = 0; i < kFramesPerPump; ++i)
    {
        // A picture may be waiting from Open or from an earlier pump that came too soon, and it is
        // used before another is decoded.
        if (!m_decoder->havePending && !m_decoder->DecodeNext())
        {
            m_running = false;
            if (m_decoder->sound)
                m_decoder->sound->Stop();
            PostEvent(EC_COMPLETE);
            return 0;
        }
        // The picture stays pending for a later pump. At 50 ms elapsed a picture for 80 ms gives a
        // wait of 30; longer waits are cut to 1000.
        if (m_decoder->pendingMs > elapsed)
            return static_cast<uint32_t>(std::min<int64_t>(m_decoder->pendingMs - elapsed, 1000));
        // Cleared before the conversion, so a picture that fails to convert is passed over instead
        // of being tried again.
        m_decoder->havePending = false;
        if (m_decoder->Convert())
        {
            m_output.PresentFrame(m_decoder->rgba.data(), m_decoder->frame->width,
                                  m_decoder->frame->height);
            ++m_framesShown;
        }
    }
    // The frame limit was reached; the 0 asks for another pump without delay, and late pictures go
    // on being worked through in order.
    return 0;
}
} // namespace platform
