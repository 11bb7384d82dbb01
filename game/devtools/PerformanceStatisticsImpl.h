#pragma once
// The game's performance statistics. While the profile console shows, a tick handler samples
// once a second the object counts, the render statistics and the video memory the device
// reports, keeps their maxima and writes a one-line summary into the console. The shutdown
// writes "logging/statistics.log" (maxima, the timing sections, the AI and event handler
// timings); a developer key writes the memory estimate "logging/mem.log". Durations recorded
// into the timing table are in seconds and addressed by section index (see kSectionLabels).
#include "game/shell/EventData.h"
#include "game/shell/Singleton.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace platform
{
class IDirect3DQuery9;
}

// The working-set figures of the device's resource query.
struct VideoMemoryStatistics
{
    uint32_t textureCount = 0;
    uint32_t textureBytes = 0;
    uint32_t vertexBufferCount = 0;
    uint32_t vertexBufferBytes = 0;
    uint32_t indexBufferCount = 0;
    uint32_t indexBufferBytes = 0;
    uint32_t totalBytes = 0;
    uint8_t valid = 0;
};

struct RenderStatistics
{
    uint32_t graphicObjects = 0;
    uint32_t triangles = 0;
    uint32_t vertices = 0;
    uint32_t unused = 0;
    float minFps = 0.0f;
    float averageFps = 0.0f;
    float maxFps = 0.0f;
};

// One timed operation, in seconds.
struct ProfileSection
{
    float max = 0.0f;
    float last = 0.0f;
    double sum = 0.0;
    uint32_t count = 0;

    void Record(float duration)
    {
        last = duration;
        if (max < duration)
            max = duration;
        sum += duration;
        ++count;
    }
    double Average() const { return count ? sum / count : 0.0; }
    // max x 1000 " / " average x 1000 " ms".
    std::string Text() const;
};

struct ProfileSectionTable
{
    static constexpr size_t kSectionCount = 99;
    static constexpr size_t kCounterCount = 6;
    std::array<ProfileSection, kSectionCount> sections{};
    std::array<uint32_t, kCounterCount> counters{};
    // The report of every named section and the counters.
    std::string SectionsText() const;
};

// What the statistics read from the rest of the game; the tests put their own values in place.
class StatisticsSources
{
public:
    virtual ~StatisticsSources() = default;
    virtual bool IsProfileConsoleVisible() = 0;
    virtual void SetProfileConsoleText(const std::u16string& text) = 0;
    virtual uint32_t GameObjectCount() = 0;
    virtual uint32_t GraphicObjectCount() = 0;
    virtual uint32_t LoadedResourceCount() = 0;
    // False when there are no graphic objects (the statistics are then left as they are).
    virtual bool FillRenderStatistics(RenderStatistics& statistics) = 0;
    virtual float WaterThreadLoad() = 0;
    virtual std::string AITimeLog() = 0;
    virtual std::string CallbackTimeLog(int32_t kind) = 0;
    virtual void ResetOtherTimings() = 0;
    // Bytes per system: audio, cell partition, collision, game objects, graphics.
    virtual int64_t MemoryEstimate(const std::string& system) = 0;
    // Whether there is a renderer with a device.
    virtual bool HasDevice() = 0;
    // The device's resource query (null without renderer or device, or when it is refused).
    virtual platform::IDirect3DQuery9* CreateResourceQuery() = 0;
};

class CPerformanceStatisticsImpl
{
public:
    static const char* SectionLabel(size_t index);

    CPerformanceStatisticsImpl();
    virtual ~CPerformanceStatisticsImpl();
    CPerformanceStatisticsImpl(const CPerformanceStatisticsImpl&) = delete;
    CPerformanceStatisticsImpl& operator=(const CPerformanceStatisticsImpl&) = delete;

    void SetSources(std::unique_ptr<StatisticsSources> sources);

    // False without a renderer with a device; registers the once-a-second console printer.
    bool Initialize();
    bool PrintToConsole(EventData event);
    void AddSample(size_t section, float seconds);
    void Reset();
    void WriteStatisticsLog(const std::string& file);
    void WriteMemoryLog(const std::string& file);
    void OnDeviceReset(bool before);
    void Shutdown();

    bool IsInitialized() const { return m_Initialized; }
    uint32_t m_MaxNumGameObjs = 0;
    uint32_t m_MaxNumGraphObjs = 0;
    uint32_t m_MaxNumTris = 0;
    uint32_t m_MaxNumVerts = 0;
    uint32_t m_MaxNumLoadedCasts = 0;
    const VideoMemoryStatistics& GetVideoMemory() const { return m_VideoMemory; }
    const VideoMemoryStatistics& GetMaxVideoMemory() const { return m_MaxVideoMemory; }
    ProfileSectionTable* GetSectionTable() const { return m_Sections.get(); }
    RenderStatistics* GetRenderStatistics() const { return m_RenderStatistics.get(); }
    bool HasResourceQuery() const { return m_Query != nullptr; }

private:
    void ReadVideoMemory();
    void ReleaseQuery();

    std::unique_ptr<StatisticsSources> m_Sources;
    platform::IDirect3DQuery9* m_Query = nullptr;
    VideoMemoryStatistics m_VideoMemory;
    VideoMemoryStatistics m_MaxVideoMemory;
    std::unique_ptr<RenderStatistics> m_RenderStatistics;
    std::unique_ptr<ProfileSectionTable> m_Sections;
    bool m_Initialized = false;
};

TAMBER_DECLARE_SYSTEM(PERFORMANCESTATISTICS, CPerformanceStatisticsImpl)
