// The music player on OpenAL: one source fed from a queue of four buffers by a thread of the
// player's own. It plays on the context that is current when it is made (the sound device's);
// without one it opens the default device itself. Each OpenAL call runs with the player's
// context made current for the calling thread only, so the sound device's own calls on the
// main thread are not disturbed.
#include "platform/dshow/DShow.h"
#include "platform/dshow/MusicDecoder.h"
#include "platform/dsound/DSound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace platform
{
namespace
{
using SetThreadContextFn = ALCboolean(ALC_APIENTRY*)(ALCcontext*);
using GetThreadContextFn = ALCcontext*(ALC_APIENTRY*)();

// At 44100 Hz one buffer lasts about 186 ms and the four together about 743 ms, far longer than
// the 20 ms between two passes of the feed.
constexpr int64_t kBufferFrames = 8192;
constexpr size_t kBufferCount = 4;

class StreamingMusicPlayer final : public MusicPlayer
{
public:
    StreamingMusicPlayer()
    {
        // Without this extension both pointers stay null, and Scope falls back to the process-wide
        // current context.
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context"))
        {
            m_setThread = reinterpret_cast<SetThreadContextFn>(
                alcGetProcAddress(nullptr, "alcSetThreadContext"));
            m_getThread = reinterpret_cast<GetThreadContextFn>(
                alcGetProcAddress(nullptr, "alcGetThreadContext"));
        }
        m_context = m_getThread ? m_getThread() : nullptr;
        if (!m_context)
            m_context = alcGetCurrentContext();
        if (!m_context)
        {
            m_ownDevice = alcOpenDevice(nullptr);
            if (m_ownDevice)
                m_context = m_ownContext = alcCreateContext(m_ownDevice, nullptr);
        }
        if (m_context)
        {
            Scope scope(*this);
            alGenSources(1, &m_source);
            alGenBuffers(static_cast<ALsizei>(kBufferCount), m_buffers.data());
            // A source of 0 marks a player without output. The other methods test for it before
            // they touch OpenAL, and Feed then ends a started track at once.
            if (alGetError() != AL_NO_ERROR)
                m_source = 0;
            else
                alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        }
        // Started last, because Feed uses the source, the buffers and the members declared after
        // m_thread, which are set up by now.
        m_thread = std::thread([this] { Feed(); });
    }

    ~StreamingMusicPlayer() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        // The thread must be joined before the source goes, since a pass of Feed may still be
        // using it.
        m_wake.notify_all();
        m_thread.join();
        if (m_context)
        {
            Scope scope(*this);
            if (m_source)
            {
                alSourceStop(m_source);
                // A buffer still attached to a source cannot be deleted, so the source lets go of
                // its queue first.
                alSourcei(m_source, AL_BUFFER, 0);
                alDeleteSources(1, &m_source);
                alDeleteBuffers(static_cast<ALsizei>(kBufferCount), m_buffers.data());
            }
        }
        if (m_ownContext)
        {
            // A context must not be current when it is destroyed; the fallback in Scope can have
            // left it so.
            if (alcGetCurrentContext() == m_ownContext)
                alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_ownContext);
        }
        if (m_ownDevice)
            alcCloseDevice(m_ownDevice);
    }

    bool Open(const std::string& path) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Scope scope(*this);
        // The old track's buffers go first, so none of them is heard or counted under the new one.
        // Nothing is queued here: the first Run does that.
        Unqueue();
        m_running = false;
        m_eof = false;
        m_playedFrames = 0;
        return m_decoder.Open(path);
    }

    int64_t GetDuration() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_decoder.GetDurationMs();
    }

    int64_t GetPosition() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_decoder.IsOpen())
            return 0;
        // The source counts its offset from the oldest buffer still queued, so the frames of
        // buffers already taken off are added. With two full buffers gone and an offset of 1000,
        // that is 16384 + 1000 = 17384 frames, or 394 ms at 44100 Hz.
        int64_t frames = m_playedFrames;
        if (m_source && m_queued > 0)
        {
            Scope scope(*this);
            ALint offset = 0;
            alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
            frames += std::max(0, offset);
        }
        frames = std::min(frames, m_decoder.GetFrames());
        return frames * 1000 / m_decoder.GetRate();
    }

    void Seek(int64_t milliseconds) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_decoder.IsOpen())
            return;
        Scope scope(*this);
        Unqueue();
        // The upper bound keeps the product within 64 bits for rates up to 384000. Example: 1500
        // ms at 44100 Hz is frame 66150.
        const int64_t frame =
            std::clamp<int64_t>(milliseconds, 0, INT64_MAX / 384000) * m_decoder.GetRate() / 1000;
        // A failed seek counts as the end of the track: Prime then queues nothing, and a running
        // player is ended by the next pass of Feed.
        m_eof = !m_decoder.SeekFrame(frame);
        m_playedFrames = std::min(frame, m_decoder.GetFrames());
        // A stopped player keeps its queue empty here, and Run fills it from the new place.
        if (m_running)
            Prime();
    }

    void Run() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A running player is left alone, because alSourcePlay on a playing source starts its
        // queue over.
        if (!m_decoder.IsOpen() || m_running)
            return;
        Scope scope(*this);
        m_running = true;
        // An empty queue is filled from the decoder's current place; a queue left by Stop resumes
        // where it was paused.
        if (m_queued == 0)
            Prime();
        else if (m_source)
            alSourcePlay(m_source);
        m_wake.notify_all();
    }

    void Stop() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Clearing the flag keeps Feed from restarting the source. It is paused, not stopped, so
        // its queue and offset survive for GetPosition and Run.
        m_running = false;
        if (m_source)
        {
            Scope scope(*this);
            alSourcePause(m_source);
        }
    }

    bool IsRunning() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_running;
    }

    void SetVolume(int32_t attenuation) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The value is kept even without a source, so GetVolume still answers. The lowest setting
        // becomes a gain of exactly 0, which is full silence.
        m_volume = std::clamp(attenuation, kMediaVolumeMin, 0);
        if (m_source)
        {
            Scope scope(*this);
            alSourcef(m_source, AL_GAIN, m_volume <= kMediaVolumeMin ? 0.0f
                                                                     : AttenuationToGain(m_volume));
        }
    }

    int32_t GetVolume() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_volume;
    }

private:
    // The player's context, current for this thread while the scope lasts.
    class Scope
    {
    public:
        explicit Scope(StreamingMusicPlayer& player) : m_player(player)
        {
            // With the thread calls, the thread's own context is put back at the end of the scope.
            // Without them the process-wide context is switched if needed and stays switched.
            if (m_player.m_setThread && m_player.m_getThread)
            {
                m_previous = m_player.m_getThread();
                m_player.m_setThread(m_player.m_context);
            }
            else if (alcGetCurrentContext() != m_player.m_context)
                alcMakeContextCurrent(m_player.m_context);
        }
        ~Scope()
        {
            if (m_player.m_setThread && m_player.m_getThread)
                m_player.m_setThread(m_previous);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        StreamingMusicPlayer& m_player;
        ALCcontext* m_previous = nullptr;
    };

    // Decodes into a buffer and queues it; false at the end of the track.
    bool FillAndQueue(ALuint buffer)
    {
        // The last read of a track may give fewer than 8192 frames, which is why each buffer's
        // count is recorded below.
        const int64_t frames = m_decoder.Read(m_pcm, kBufferFrames);
        if (frames <= 0)
        {
            m_eof = true;
            return false;
        }
        const ALenum format = m_decoder.GetChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        alBufferData(buffer, format, m_pcm.data(),
                     static_cast<ALsizei>(m_pcm.size() * sizeof(int16_t)), m_decoder.GetRate());
        alSourceQueueBuffers(m_source, 1, &buffer);
        // The counts form a ring in the same order as the source's queue: written at the tail
        // here, read at the head when Feed takes the oldest buffer off. After slot 3 the tail
        // returns to 0.
        m_frameCount[m_queuedTail] = frames;
        m_queuedTail = (m_queuedTail + 1) % kBufferCount;
        ++m_queued;
        return true;
    }

    void Prime()
    {
        if (!m_source)
            return;
        // Both callers come with an empty queue, so the four buffers are free and the index visits
        // each once: a head of 2 gives 2, 3, 0, 1.
        for (size_t i = 0; i < kBufferCount && !m_eof; ++i)
            FillAndQueue(m_buffers[(m_queuedHead + m_queued) % kBufferCount]);
        if (m_queued > 0)
            alSourcePlay(m_source);
    }

    void Unqueue()
    {
        if (!m_source)
            return;
        // The source must be stopped before its queue can be detached; this drops played and
        // unplayed buffers alike. The callers set m_playedFrames and the decoder's place
        // themselves.
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        m_queued = 0;
        m_queuedHead = m_queuedTail = 0;
    }

    void Feed()
    {
        // The lock is given up only during the wait below, so the public methods never see a
        // half-finished pass.
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_quit)
        {
            // The timeout makes this a poll for played buffers. An early wake does no harm, since
            // each pass reads the state afresh.
            m_wake.wait_for(lock, std::chrono::milliseconds(20));
            if (m_quit || !m_running)
                continue;
            if (!m_source)
            {
                // No output: the track cannot play, it ends at once.
                m_running = false;
                PostEvent(EC_COMPLETE);
                continue;
            }
            Scope scope(*this);
            ALint processed = 0;
            alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
            for (ALint i = 0; i < processed && m_queued > 0; ++i)
            {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(m_source, 1, &buffer);
                // The count must move together with the unqueue, because the source's offset drops
                // by the same amount: 0 played at offset 8292 becomes 8192 played at offset 100.
                m_playedFrames += m_frameCount[m_queuedHead];
                m_queuedHead = (m_queuedHead + 1) % kBufferCount;
                --m_queued;
                if (!m_eof)
                    FillAndQueue(buffer);
            }
            // The end of decoding is not the end of the track: up to four buffers may still have
            // to be heard, so the event waits for an empty queue.
            if (m_queued == 0 && m_eof)
            {
                m_running = false;
                alSourceStop(m_source);
                PostEvent(EC_COMPLETE);
                continue;
            }
            // A source that has played out its queue stops and does not start again when buffers
            // are added. A pause by Stop cannot be mistaken for this, as m_running was checked
            // under the same lock.
            ALint state = 0;
            alGetSourcei(m_source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING && m_queued > 0)
                alSourcePlay(m_source); // ran dry before the feed came
        }
    }

    SetThreadContextFn m_setThread = nullptr;
    GetThreadContextFn m_getThread = nullptr;
    // Borrowed from the sound device, or the same as m_ownContext when the player had to make one;
    // only the latter is destroyed here.
    ALCcontext* m_context = nullptr;
    ALCdevice* m_ownDevice = nullptr;
    ALCcontext* m_ownContext = nullptr;
    ALuint m_source = 0;
    std::array<ALuint, kBufferCount> m_buffers{};
    std::array<int64_t, kBufferCount> m_frameCount{};
    size_t m_queuedHead = 0;
    size_t m_queuedTail = 0;
    size_t m_queued = 0;

    // Guards the decoder, the ring and the flags, which the feed thread shares with the callers.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_quit = false;
    bool m_running = false;
    bool m_eof = false;
    // Frames of the buffers already taken off the queue, counted from the start of the track; Seek
    // sets it to its target.
    int64_t m_playedFrames = 0;
    int32_t m_volume = 0;
    MusicDecoder m_decoder;
    std::vector<int16_t> m_pcm;
};
} // namespace

std::unique_ptr<MusicPlayer> CreateStreamingMusicPlayer()
{
    // Destroying the player waits for its feed thread to finish.
    return std::make_unique<StreamingMusicPlayer>();
}
} // namespace platform
