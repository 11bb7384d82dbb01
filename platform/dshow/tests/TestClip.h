/*
 * Both writers compute their content from formulas, so a test knows the length and format it
 * should read back. WriteClip sets up the muxer, the video encoder and, on request, a raw sound
 * stream, writes the header, sends each picture with its stretch of sound, then flushes the
 * encoder and writes the trailer. Once the muxer exists, one ok flag runs through all steps, so a
 * failure skips the rest but still reaches the shared cleanup.
 */
#pragma once
// Media files made by the tests: a short video clip encoded with libavcodec (MPEG-4 in AVI,
// moving colour bars) and a PCM wave of a tone written with libsndfile.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace mediatest
{
// Writes `frames` frames of width x height at `fps`, with a mono 16-bit PCM sound track at
// 8000 Hz of the same length when `sound` is set; false when encoding fails.
inline bool WriteClip(const std::string& path, int frames, int width = 64, int height = 48,
                      int fps = 10, bool sound = false)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0 || !format)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = codec ? avformat_new_stream(format, nullptr) : nullptr;
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = stream && context && frame && packet;
    if (ok)
    {
        context->width = width;
        context->height = height;
        // One tick per frame, so the frame number i serves directly as the timestamp.
        context->time_base = AVRational{1, fps};
        context->framerate = AVRational{fps, 1};
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->gop_size = 5;
        // Must be set before the encoder opens: such containers want the codec headers in the
        // stream parameters, not in the packets.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(context, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, context) >= 0;
        // Only a hint: avformat_write_header may choose another time base, which is why drain
        // rescales the timestamps.
        stream->time_base = context->time_base;
    }
    AVStream* soundStream = nullptr;
    if (ok && sound)
    {
        soundStream = avformat_new_stream(format, nullptr);
        ok = soundStream != nullptr;
        if (ok)
        {
            // PCM needs no encoder here, so the parameters are filled in by hand: one channel of
            // 16 bits makes a block of 2 bytes. The stream has to exist before the header is
            // written.
            AVCodecParameters* p = soundStream->codecpar;
            p->codec_type = AVMEDIA_TYPE_AUDIO;
            p->codec_id = AV_CODEC_ID_PCM_S16LE;
            p->sample_rate = 8000;
            av_channel_layout_default(&p->ch_layout, 1);
            p->format = AV_SAMPLE_FMT_S16;
            p->bits_per_coded_sample = 16;
            p->block_align = 2;
            p->bit_rate = 8000 * 16;
            soundStream->time_base = AVRational{1, 8000};
        }
    }
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    if (ok)
    {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    // Sends one picture and writes whatever packets are ready, possibly none. A null input flushes
    // what the encoder still holds.
    auto drain = [&](AVFrame* input) {
        if (avcodec_send_frame(context, input) < 0)
            return false;
        while (avcodec_receive_packet(context, packet) == 0)
        {
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank for the next receive.
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
        return true;
    };
    for (int i = 0; ok && i < frames; ++i)
    {
        // The encoder may still refer to the last picture's buffer; if so, this gives the frame
        // its own copy before the pixels are overwritten.
        ok = av_frame_make_writable(frame) >= 0;
        // The cast wraps at 256: x = 63 in frame 9 gives 189 + 180 = 369, stored as 113.
        for (int y = 0; ok && y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(x * 3 + i * 20);
        // In YUV420P the colour planes have half the width and half the height.
        for (int y = 0; ok && y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
            {
                frame->data[1][y * frame->linesize[1] + x] = static_cast<uint8_t>(128 + y);
                frame->data[2][y * frame->linesize[2] + x] = static_cast<uint8_t>(64 + i * 10);
            }
        frame->pts = i;
        ok = ok && drain(frame);
        if (ok && soundStream)
        {
            // One frame's time of a tone, as one packet.
            const int samples = 8000 / fps;
            AVPacket* pcm = av_packet_alloc();
            ok = pcm && av_new_packet(pcm, samples * 2) >= 0;
            for (int k = 0; ok && k < samples; ++k)
            {
                // At 10 fps a packet holds 800 samples; counting on with i * samples + k keeps the
                // sine continuous across packets.
                const auto v = static_cast<int16_t>(6000.0 * std::sin(0.35 * (i * samples + k)));
                // Low byte first, as PCM_S16LE demands: 6000 (0x1770) is stored as 70 17.
                pcm->data[2 * k] = static_cast<uint8_t>(v & 0xFF);
                pcm->data[2 * k + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
            }
            if (ok)
            {
                pcm->stream_index = soundStream->index;
                pcm->pts = pcm->dts = av_rescale_q(int64_t(i) * samples, AVRational{1, 8000},
                                                   soundStream->time_base);
                pcm->duration = av_rescale_q(samples, AVRational{1, 8000}, soundStream->time_base);
                ok = av_interleaved_write_frame(format, pcm) >= 0;
            }
            av_packet_free(&pcm);
        }
    }
    ok = ok && drain(nullptr) && av_write_trailer(format) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // Null when the file was not opened. avformat_free_context does not close it.
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

// A 16-bit PCM wave of a 440 Hz tone.
inline bool WriteTone(const std::string& path, double seconds, int rate = 22050, int channels = 1)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<short> samples(static_cast<size_t>(frames * channels));
    // Samples are interleaved, with the same value in every channel of a frame. The peak of 8000
    // stays well inside 16 bits.
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] =
                static_cast<short>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate));
    // The call counts frames, not samples, so the result is compared with frames whatever the
    // channel count.
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}
} // namespace mediatest
