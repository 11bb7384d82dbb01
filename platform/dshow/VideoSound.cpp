/*
 * Turns a video's compressed sound packets into 16-bit PCM and feeds them to one OpenAL source. A
 * packet goes through Decode to the codec, each frame it yields goes through Queue to the
 * resampler and into a fresh buffer, and Recycle takes played buffers off again. m_queued counts
 * the buffers between those two ends and bounds the queue. Source and buffer calls run inside a
 * Scope, which selects the video's context and then restores the previous one.
 */
#include "platform/dshow/VideoSound.h"

#include <AL/al.h>
#include <AL/alc.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <vector>

namespace platform
{
namespace
{
using SetThreadContextFn = ALCboolean(ALC_APIENTRY*)(ALCcontext*);
using GetThreadContextFn = ALCcontext*(ALC_APIENTRY*)();

// Decoded sound queued ahead of the picture at most; more is dropped.
constexpr int32_t kMaxQueued = 256;
} // namespace

// Members stay null or 0 until Create fills them in, so the destructor can also clean up after a
// Create that gave up halfway.
struct VideoSound::State
{
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = nullptr;
    int outChannels = 0;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    SetThreadContextFn setThread = nullptr;
    GetThreadContextFn getThread = nullptr;
    std::vector<int16_t> pcm;

    // The buffers and the source need a current context, and the context needs its device, which
    // sets the order here.
    ~State()
    {
        if (context)
        {
            Scope scope(*this);
            if (source)
            {
                // Only processed buffers can be unqueued, and stopping a playing source marks its
                // whole queue as processed.
                alSourceStop(source);
                ALint queued = 0;
                alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
                for (ALint i = 0; i < queued; ++i)
                {
                    ALuint buffer = 0;
                    alSourceUnqueueBuffers(source, 1, &buffer);
                    alDeleteBuffers(1, &buffer);
                }
                alDeleteSources(1, &source);
            }
        }
        if (context)
        {
            if (alcGetCurrentContext() == context)
                alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device)
            alcCloseDevice(device);
        swr_free(&resampler);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }

    // The video's context, current for this thread while the scope lasts.
    class Scope
    {
    public:
        // Prefers the per-thread context, which leaves other threads alone; without the extension
        // the process-wide one is swapped. The destructor tests the same pair of pointers, so it
        // undoes the same kind of switch.
        explicit Scope(State& state) : m_state(state)
        {
            if (m_state.setThread && m_state.getThread)
            {
                m_previous = m_state.getThread();
                m_state.setThread(m_state.context);
            }
            else
            {
                m_previous = alcGetCurrentContext();
                alcMakeContextCurrent(m_state.context);
            }
        }
        ~Scope()
        {
            if (m_state.setThread && m_state.getThread)
                m_state.setThread(m_previous);
            else
                alcMakeContextCurrent(m_previous);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        State& m_state;
        ALCcontext* m_previous = nullptr;
    };
};

std::unique_ptr<VideoSound> VideoSound::Create(const AVCodecParameters& parameters)
{
    auto state = std::make_unique<State>();
    const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
    if (!decoder)
        return nullptr;
    state->codec = avcodec_alloc_context3(decoder);
    if (!state->codec || avcodec_parameters_to_context(state->codec, &parameters) < 0)
        return nullptr;
    state->codec->thread_count = 1;
    if (avcodec_open2(state->codec, decoder, nullptr) < 0)
        return nullptr;
    const int channels = state->codec->ch_layout.nb_channels;
    if (state->codec->sample_rate < 1000 || state->codec->sample_rate > 384000 || channels < 1 ||
        channels > 64)
        return nullptr;
    // Mono stays mono and everything else is mixed to stereo, so a 6-channel track gives 2: Queue
    // uploads only the mono and stereo 16-bit formats.
    state->outChannels = channels == 1 ? 1 : 2;
    AVChannelLayout in{};
    if (state->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, channels);
    else if (av_channel_layout_copy(&in, &state->codec->ch_layout) < 0)
        return nullptr;
    AVChannelLayout out{};
    av_channel_layout_default(&out, state->outChannels);
    const int made = swr_alloc_set_opts2(&state->resampler, &out, AV_SAMPLE_FMT_S16,
                                         state->codec->sample_rate, &in,
                                         state->codec->sample_fmt, state->codec->sample_rate, 0,
                                         nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (made < 0 || swr_init(state->resampler) < 0)
        return nullptr;
    state->frame = av_frame_alloc();
    if (!state->frame)
        return nullptr;
    // Looked up before a device is open, hence the null device. Without the extension both
    // pointers stay null and Scope falls back to the process-wide context.
    if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context"))
    {
        state->setThread = reinterpret_cast<SetThreadContextFn>(
            alcGetProcAddress(nullptr, "alcSetThreadContext"));
        state->getThread = reinterpret_cast<GetThreadContextFn>(
            alcGetProcAddress(nullptr, "alcGetThreadContext"));
    }
    state->device = alcOpenDevice(nullptr);
    if (!state->device)
        return nullptr;
    state->context = alcCreateContext(state->device, nullptr);
    if (!state->context)
        return nullptr;
    {
        State::Scope scope(*state);
        alGenSources(1, &state->source);
        if (alGetError() != AL_NO_ERROR)
        {
            // Zero tells ~State that there is no source to delete. The scope ends before state is
            // destroyed, so the old context is back by then.
            state->source = 0;
            return nullptr;
        }
        alSourcei(state->source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    return std::unique_ptr<VideoSound>(new VideoSound(std::move(state)));
}

VideoSound::VideoSound(std::unique_ptr<State> state) : m_state(std::move(state)) {}

// Defined here because deleting State needs its full definition, which the header lacks.
VideoSound::~VideoSound() = default;

void VideoSound::Decode(const AVPacket& packet)
{
    if (avcodec_send_packet(m_state->codec, &packet) < 0)
        return; // a damaged sound packet is skipped
    // One packet may yield several frames or none. Draining the codec leaves it ready to accept
    // the next packet.
    while (avcodec_receive_frame(m_state->codec, m_state->frame) == 0)
    {
        Queue(*m_state->frame);
        av_frame_unref(m_state->frame);
    }
}

void VideoSound::Queue(const AVFrame& frame)
{
    // The limit counts buffers, not time; a full queue takes sound again only after Recycle has
    // freed some.
    if (frame.nb_samples <= 0 || m_queued >= kMaxQueued)
        return;
    // An upper bound on what the resampler can return, so pcm may be larger than needed; only the
    // frames counted by got are uploaded.
    const int room = swr_get_out_samples(m_state->resampler, frame.nb_samples);
    if (room <= 0)
        return;
    m_state->pcm.resize(static_cast<size_t>(room) * static_cast<size_t>(m_state->outChannels));
    uint8_t* target = reinterpret_cast<uint8_t*>(m_state->pcm.data());
    const int got = swr_convert(m_state->resampler, &target, room,
                                const_cast<const uint8_t**>(frame.extended_data),
                                frame.nb_samples);
    if (got <= 0)
        return;
    State::Scope scope(*m_state);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return;
    // The size is in bytes: 1024 stereo frames make 1024 * 2 * 2 = 4096. OpenAL copies the data,
    // so pcm can be reused.
    alBufferData(buffer, m_state->outChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                 m_state->pcm.data(),
                 static_cast<ALsizei>(static_cast<size_t>(got) * m_state->outChannels *
                                      sizeof(int16_t)),
                 m_state->codec->sample_rate);
    alSourceQueueBuffers(m_state->source, 1, &buffer);
    ++m_queued;
}

void VideoSound::Play()
{
    State::Scope scope(*m_state);
    ALint state = 0;
    alGetSourcei(m_state->source, AL_SOURCE_STATE, &state);
    // Playing a source that already plays would restart it from the head of its queue. One that
    // ran dry has stopped by itself and is started again here.
    if (state != AL_PLAYING)
        alSourcePlay(m_state->source);
}

void VideoSound::Stop()
{
    State::Scope scope(*m_state);
    alSourceStop(m_state->source);
}

void VideoSound::Recycle()
{
    State::Scope scope(*m_state);
    ALint processed = 0;
    alGetSourcei(m_state->source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i)
    {
        // A buffer still attached to a source cannot be deleted, so it is unqueued first. With
        // processed at 2, the two oldest go and m_queued falls by 2.
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_state->source, 1, &buffer);
        alDeleteBuffers(1, &buffer);
        --m_queued;
    }
}
} // namespace platform
