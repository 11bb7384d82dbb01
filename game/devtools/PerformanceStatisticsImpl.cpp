/*
 * Gathers timings, object counts and video memory use, shows two counts in the profile console and
 * writes two text logs. Readings of the game come through m_Sources, which can be exchanged, while
 * timings arrive through AddSample. Initialize needs a graphics device; it makes the tables and
 * registers PrintToConsole as a timer handler, which raises the maxima while the console is
 * visible. WriteStatisticsLog prints those maxima and the section table, WriteMemoryLog asks for
 * fresh estimates and needs no Initialize. Without the tables, samples are dropped and no
 * statistics log is written.
 */
#include "game/devtools/PerformanceStatisticsImpl.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "game/ai/AISystemImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObjectManager.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9ResourceStats.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

TAMBER_DEFINE_SYSTEM(PERFORMANCESTATISTICS, CPerformanceStatisticsImpl)

using namespace platform;

namespace
{
// The key under which the handler is both registered and unregistered, so the two calls must use
// the same text.
constexpr const char* kPrinterName = "CPerformanceStatisticsImpl::PrintToConsole";
constexpr uint16_t kPrintInterval = 25; // ticks of 0.04 s: once a second

// Neither rule ends in a line break; the text that follows brings its own.
const std::string kDashes(70, '-');
const std::string kEquals(70, '=');

// Index -> label of the reported sections; empty for the ones never reported.
const char* const kLabels[ProfileSectionTable::kSectionCount] = {
    "",
    "DrawTimeGraphicSystem",
    "PostProcessTime",
    "SwapTime",
    "FrameRateUpdateTime",
    "ShadowUpdateTime",
    "ClearBufferTime",
    "BatchRenderNoAlpha",
    "BatchRenderAlphaTest",
    "DrawObjs",
    "DrawAlpha",
    "DrawTimeObjsShadow",
    "DrawTimeSingleShadow",
    "UpdateTimeSingleShadowGeom",
    "",
    "DrawTimeLayerGeom",
    "DrawTimeWeatherPS",
    "",
    "DrawTimeGroundViewer",
    "UpdateTimeDeepSeaBubbles",
    "DrawTimeDeepSeaBubbles",
    "UpdateTimeWaterFallParticles",
    "DrawTimeWaterFallParticles",
    "DrawTimeWaterViewer",
    "DrawTimeRenderTexture",
    "DrawTimeGUIPaint",
    "DrawTimeGUIGraphicSystem",
    "DrawTimeExtArea",
    "UpdateTimeGroundViewer",
    "UpdateTimeDeepSeaVolumes",
    "UpdateTimeBBSys",
    "UpdateTimeSingleBB",
    "UpdateTimeGras",
    "UpdateTimePlantSystem",
    "DrawTimeGras",
    "DrawTimeBillboardsObjs",
    "DrawTimeBillboardsTex",
    "UpdateTimeGraphicObjs",
    "UpdateTimeGetMouseGroundPos",
    "UpdateTimeFocus",
    "SetPositionTime",
    "IsCollidingTime",
    "IsCollidingToTime",
    "FindPathTime",
    "FindPathAwayTime",
    "FindClosestUnobstructedPointTime",
    "SmoothPathTime",
    "MoveTime",
    "MoveToTime",
    "PathNavigateTime",
    "FirstCollisionToTime",
    "AdvanceAlongPathWithPrecisionTime",
    "UpdateCollisionPreprocessForTime",
    "UpdatePathfindingPreprocessForTime",
    "WaterSimIntegrationStepTime",
    "",
    "TerraformSysUpdateIntegrationTime",
    "WorldUpdateIntegrationTime",
    "PlantSystemUpdateTime",
    "",
    "StatisticsDayUpdate",
    "EcoSimUpdate",
    "GameObjectivesUpdate",
    "UpdTimeEventSys",
    "CallbackTime",
    "(Additional) App-Draw",
    "(Additional) App-Update",
    "(Additional) UpdateMirrorTex1",
    "(Additional) UpdateMirrorTex2",
    "(Additional) UpdateMirrorTex3",
    "MaxWorldNotifyTime",
    "UpdTimeTimer",
    "OnIdleTime",
    "MarkGroundCell",
    "UnMarkGroundCell",
    "GetScreenFrontObject",
    "ObjectInfo::SetGround",
    "PlaceBuildObject",
    "Deselect",
    "SelectObject",
    "DeselectObject",
    "ReportSelectedObject",
    "SetActiveSurfaceAttribute",
    "UpdateInfluenceArea",
    "SetObject",
    "LE_GOBrowser_SetGameObject",
    "LE_GOList_SetGameObject",
    "DrawTextToTexture",
    "DrawText",
    "ConvertTexture",
    "Temp1",
    "Temp2",
    "Temp3",
    "Temp4",
    "Temp5",
    "Temp6",
    "Temp7",
    "Temp8",
    "Temp9",
};

// In the order of ProfileSectionTable::counters: SectionsText pairs the two by index.
const char* const kCounterLabels[ProfileSectionTable::kCounterCount] = {
    "MaxNumShadows",     "MaxNumShadowUpdates",  "MaxNumObjsNoAlpha",
    "MaxNumObjsAlphaTest", "MaxNumObjsAlphaBlend", "MaxNumParticles"};

// Widens character by character without decoding, which is enough for the digits it is given here.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The logs are wide text streams in the classic locale: every character is written as the
// one byte it converts to.
class WideLog
{
public:
    // Opening empties the file, so each log replaces the one before. A failed open shows only
    // through IsOpen, which the callers test before writing.
    explicit WideLog(const std::string& file) : m_Out(platform::ResolvePath(file), std::ios::out | std::ios::trunc) {}
    bool IsOpen() const { return m_Out.is_open(); }
    // Returns the WideLog itself, so that a chain of << stays with this class. Manipulators such
    // as std::endl do not fit the template; line breaks are written as text and Flush is called by
    // name.
    template <class T>
    WideLog& operator<<(const T& value)
    {
        m_Out << value;
        return *this;
    }
    void Write(const std::string& text) { m_Out << text; }
    void Flush() { m_Out.flush(); }

private:
    std::ofstream m_Out;
};

// The default sources: they keep no state and ask the running game's systems at each call.
class GameStatisticsSources : public StatisticsSources
{
public:
    bool IsProfileConsoleVisible() override { return GUI().IsProfileConsoleVisible(); }
    void SetProfileConsoleText(const std::u16string& text) override { GUI().SetProfileText(text); }
    uint32_t GameObjectCount() override { return GAMEOBJECTMANAGER().GetObjectCount(); }
    uint32_t GraphicObjectCount() override { return GRAPHICSYSTEM().GetObjectCount(); }
    uint32_t LoadedResourceCount() override { return GRAPHICDATA().CountLoaded(); }
    // The values are copied in before the call as well as out after it, so that a field the
    // graphic system leaves alone keeps its earlier value, such as a lowest or highest rate.
    bool FillRenderStatistics(RenderStatistics& s) override
    {
        GraphicSystemImpl::RenderStatistics g;
        g.objects = s.graphicObjects;
        g.triangles = s.triangles;
        g.vertices = s.vertices;
        g.lowestRate = s.minFps;
        g.rate = s.averageFps;
        g.highestRate = s.maxFps;
        GRAPHICSYSTEM().GetRenderStatistics(g);
        s.graphicObjects = g.objects;
        s.triangles = g.triangles;
        s.vertices = g.vertices;
        s.minFps = g.lowestRate;
        s.averageFps = g.rate;
        s.maxFps = g.highestRate;
        return true;
    }
    // A world without a water simulation counts as no load.
    float WaterThreadLoad() override
    {
        WaterSimulation* water = WaterSimulationOfWorld();
        return water ? water->GetThreadLoad() : 0.0f;
    }
    std::string AITimeLog() override { return AISYSTEM().FormatTimeLog(); }
    std::string CallbackTimeLog(int32_t kind) override
    {
        return EVENTSYSTEM().GetCallbackTimeLog(kind);
    }
    // Clears the timings that other systems keep for themselves; Reset calls it after clearing its
    // own.
    void ResetOtherTimings() override
    {
        AISYSTEM().ResetTimings();
        EVENTSYSTEM().ResetStatistics();
        if (WaterSimulation* water = WaterSimulationOfWorld())
            water->ResetThreadLoad();
    }
    // The names are those WriteMemoryLog asks for. A system added there needs a branch here, else
    // it is listed with 0.
    int64_t MemoryEstimate(const std::string& system) override
    {
        if (system == "CollisionSystem")
            return COLLISIONSYSTEM().EstimateMemory();
        if (system == "CellPartitionSystem")
            return CELLPARTITIONSYSTEM().EstimateMemory();
        if (system == "GraphicSystem")
            return GRAPHICSYSTEM().EstimateMemory();
        if (system == "GameObjectManager")
            return GAMEOBJECTMANAGER().EstimateMemory();
        if (system == "AudioSystem")
            return AUDIOSYSTEM().GetMemoryUsage();
        return 0;
    }
    // The cast gives null both without a renderer and with one that is no NiDX9Renderer; either
    // counts as no device.
    bool HasDevice() override
    {
        auto* renderer = dynamic_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
        return renderer && renderer->GetD3DDevice();
    }
    // The caller owns the returned query and has to release it. Null, when there is no device or
    // it refuses this kind of query, only means that no video memory is read.
    IDirect3DQuery9* CreateResourceQuery() override
    {
        auto* renderer = dynamic_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
        IDirect3DDevice9* device = renderer ? renderer->GetD3DDevice() : nullptr;
        if (!device)
            return nullptr;
        IDirect3DQuery9* query = nullptr;
        if (device->CreateQuery(D3DQUERYTYPE_RESOURCEMANAGER, &query) != D3D_OK)
            return nullptr;
        return query;
    }
};

} // namespace

std::string ProfileSection::Text() const
{
    std::ostringstream out;
    out << max * 1000.0f << " / " << Average() * 1000.0 << " ms";
    return out.str();
}

// Prints the sections in the order of the lists below, not by index. Sections 54, 56 to 58, 60 to
// 64 and 70 to 72 are absent here because WriteStatisticsLog prints them itself.
std::string ProfileSectionTable::SectionsText() const
{
    std::string text;
    // The numbers index both kLabels and sections. A label moved in kLabels therefore needs its
    // number changed here, in WriteStatisticsLog and wherever samples are added.
    auto block = [&](const char* heading, std::initializer_list<size_t> indexes)
    {
        if (heading)
            text += std::string(heading) + "\n" + kDashes;
        for (size_t i : indexes)
            text += std::string("\n") + kLabels[i] + ":\n\t\t\t\t" + sections[i].Text();
    };
    block("\n\nApplication::Draw (Max/Avg):",
          {25, 24, 4, 28, 5, 13, 6, 1, 2, 26, 3, 65, 66, 67, 68, 69});
    block("\n\nGraphicSystem::Draw (Max/Avg):",
          {7, 8, 10, 9, 11, 12, 15, 18, 27, 21, 22, 19, 20, 23, 34, 16, 35, 36});
    // The first counter gets an extra line break, which sets the group apart without a heading.
    for (size_t i = 0; i < kCounterCount; ++i)
        text += std::string(i == 0 ? "\n\n" : "\n") + kCounterLabels[i] + ":\n\t\t\t\t" +
                std::to_string(counters[i]);
    block("\n\nGraphicSystem::Update (Max/Avg):", {37, 29, 30, 31, 32, 33, 38, 39});
    block("\n\nFont Stuff (Max/Avg):", {87, 88, 89});
    block("\n\nCollisionSystem (Max/Avg):",
          {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53});
    block("\n\nOnMouseLPress (Max/Avg):", {73, 74, 75, 76, 77, 78, 79});
    block("\n\nSelectObject (Max/Avg):", {80, 81, 82, 83, 84, 85, 86});
    // The sections Temp1 to Temp9, printed without a heading; the bounds must follow if their
    // place in the table changes.
    for (size_t i = 90; i <= 98; ++i)
        text += std::string(i == 90 ? "\n\n" : "\n") + kLabels[i] + ":\n\t\t\t\t" +
                sections[i].Text();
    return text;
}

// An index past the table gets the same empty text as a section that is never reported, so callers
// need no range check.
const char* CPerformanceStatisticsImpl::SectionLabel(size_t index)
{
    return index < ProfileSectionTable::kSectionCount ? kLabels[index] : "";
}

CPerformanceStatisticsImpl::CPerformanceStatisticsImpl()
    : m_Sources(std::make_unique<GameStatisticsSources>())
{
}

CPerformanceStatisticsImpl::~CPerformanceStatisticsImpl() { Shutdown(); }

// Null brings back the game's own sources. Together with the constructor this keeps m_Sources
// filled, which the other methods rely on when they use it unchecked.
void CPerformanceStatisticsImpl::SetSources(std::unique_ptr<StatisticsSources> sources)
{
    m_Sources = sources ? std::move(sources) : std::make_unique<GameStatisticsSources>();
}

// Without a device it answers false before changing anything, so it can be tried again later. A
// repeated start replaces both tables and so drops their samples, while the separate maxima stay.
bool CPerformanceStatisticsImpl::Initialize()
{
    if (!m_Sources->HasDevice())
        return false;
    // On a repeated start the query from before is released here; overwriting the pointer would
    // leak it.
    ReleaseQuery();
    m_Query = m_Sources->CreateResourceQuery();
    EVENTSYSTEM().UnregisterHandler(kPrinterName, evtTimer); // once, also when started again
    EVENTSYSTEM().RegisterHandler(
        kPrinterName, [this](EventData event) { return PrintToConsole(event); }, evtTimer, 0, 0,
        kPrintInterval, 0);
    m_RenderStatistics = std::make_unique<RenderStatistics>();
    m_Sections = std::make_unique<ProfileSectionTable>();
    m_Initialized = true;
    return true;
}

// The pointer is cleared after the release, so a second call does nothing and ReadVideoMemory sees
// that there is no query.
void CPerformanceStatisticsImpl::ReleaseQuery()
{
    if (m_Query)
        m_Query->Release();
    m_Query = nullptr;
}

// Ends the query, waits for its answer and turns it into the current reading and the maxima. On
// any failure both stay as they were.
void CPerformanceStatisticsImpl::ReadVideoMemory()
{
    if (!m_Query || m_Query->Issue(D3DISSUE_END) != D3D_OK)
        return;
    D3DDEVINFO_RESOURCEMANAGER info{};
    // Starts as S_FALSE so that the loop asks at least once. The limit of tries keeps a device
    // that never answers from blocking the game; hr is then still S_FALSE and the reading is
    // dropped.
    HRESULT hr = S_FALSE;
    // The device answers S_FALSE until the data is there; an error delivers nothing.
    for (int tries = 0; tries < 100000 && hr == S_FALSE; ++tries)
        hr = m_Query->GetData(&info, sizeof info, D3DGETDATA_FLUSH);
    if (hr != D3D_OK)
        return;
    const D3DRESOURCESTATS* s = info.stats;
    VideoMemoryStatistics& v = m_VideoMemory;
    // Cleared first because the texture fields and the total are summed up with +=.
    v = VideoMemoryStatistics{};
    for (uint32_t type : {D3DRTYPE_TEXTURE, D3DRTYPE_VOLUMETEXTURE, D3DRTYPE_CUBETEXTURE})
    {
        v.textureCount += s[type].WorkingSet;
        v.textureBytes += s[type].WorkingSetBytes;
    }
    v.vertexBufferCount = s[D3DRTYPE_VERTEXBUFFER].WorkingSet;
    v.vertexBufferBytes = s[D3DRTYPE_VERTEXBUFFER].WorkingSetBytes;
    v.indexBufferCount = s[D3DRTYPE_INDEXBUFFER].WorkingSet;
    v.indexBufferBytes = s[D3DRTYPE_INDEXBUFFER].WorkingSetBytes;
    // Runs over the consecutive resource types from surface to index buffer. Plain surfaces and
    // volumes are included though they have no field of their own, so the total can exceed the
    // textures and buffers together.
    for (uint32_t type = D3DRTYPE_SURFACE; type <= D3DRTYPE_INDEXBUFFER; ++type)
        v.totalBytes += s[type].WorkingSetBytes;
    v.valid = 1;
    // Each field keeps its own maximum, and these may come from different readings: the highest
    // total need not be the sum of the highest parts.
    VideoMemoryStatistics& m = m_MaxVideoMemory;
    m.textureCount = std::max(m.textureCount, v.textureCount);
    m.textureBytes = std::max(m.textureBytes, v.textureBytes);
    m.vertexBufferCount = std::max(m.vertexBufferCount, v.vertexBufferCount);
    m.vertexBufferBytes = std::max(m.vertexBufferBytes, v.vertexBufferBytes);
    m.indexBufferCount = std::max(m.indexBufferCount, v.indexBufferCount);
    m.indexBufferBytes = std::max(m.indexBufferBytes, v.indexBufferBytes);
    m.totalBytes = std::max(m.totalBytes, v.totalBytes);
}

// While the console is hidden nothing is measured, so the maxima cover only the time it was shown.
// This also spares the game the wait for the video memory query.
bool CPerformanceStatisticsImpl::PrintToConsole(EventData)
{
    StatisticsSources& sources = *m_Sources;
    if (!sources.IsProfileConsoleVisible())
        return false;
    ReadVideoMemory();
    const uint32_t gameObjects = sources.GameObjectCount();
    m_MaxNumGameObjs = std::max(m_MaxNumGameObjs, gameObjects);
    m_MaxNumLoadedCasts = std::max(m_MaxNumLoadedCasts, sources.LoadedResourceCount());
    // The table is missing after Shutdown; the object counts are still taken and shown then.
    if (m_RenderStatistics)
    {
        sources.FillRenderStatistics(*m_RenderStatistics);
        m_MaxNumGraphObjs = std::max(m_MaxNumGraphObjs, m_RenderStatistics->graphicObjects);
        m_MaxNumTris = std::max(m_MaxNumTris, m_RenderStatistics->triangles);
        m_MaxNumVerts = std::max(m_MaxNumVerts, m_RenderStatistics->vertices);
    }
    // For 120 game objects and 95 graphic objects the text is "GameObjs(120) GraphicObjs(95) ".
    sources.SetProfileConsoleText(u"GameObjs(" + Widen(std::to_string(gameObjects)) +
                                  u") GraphicObjs(" +
                                  Widen(std::to_string(sources.GraphicObjectCount())) + u") ");
    return false;
}

// The time is in seconds. A sample without a table or with an index outside it is dropped, so
// measuring code may call this at any time.
void CPerformanceStatisticsImpl::AddSample(size_t section, float seconds)
{
    if (m_Sections && section < ProfileSectionTable::kSectionCount)
        m_Sections->sections[section].Record(seconds);
}

// The tables are overwritten in place and not made anew, so they stay allocated and sampling goes
// on at once.
void CPerformanceStatisticsImpl::Reset()
{
    if (!m_Initialized)
        return;
    m_MaxNumGameObjs = m_MaxNumGraphObjs = m_MaxNumTris = m_MaxNumVerts = m_MaxNumLoadedCasts = 0;
    if (m_RenderStatistics)
        *m_RenderStatistics = RenderStatistics{};
    if (m_Sections)
        *m_Sections = ProfileSectionTable{};
    m_Sources->ResetOtherTimings();
}

void CPerformanceStatisticsImpl::WriteStatisticsLog(const std::string& file)
{
    // Both tables are dereferenced below, so the test has to come before the file is opened; an
    // earlier log is then left untouched.
    if (!m_Initialized || !m_RenderStatistics || !m_Sections)
        return;
    WideLog out(file);
    if (!out.IsOpen())
        return;
    const RenderStatistics& r = *m_RenderStatistics;
    const ProfileSectionTable& t = *m_Sections;
    // Cuts the closing " ms" off, so "12 / 4 ms" becomes "12 / 4" and the text around it can set
    // the unit itself.
    auto section = [&t](size_t i) { return t.sections[i].Text().substr(0, t.sections[i].Text().size() - 3); };
    out << "\nStatistics (Max/Avg):\n" << kDashes << "\nMinFPS:\t\t\t" << r.minFps << "\nFPS:\t\t\t"
        << r.maxFps << " / " << r.averageFps;
    out << "\nMaxNumGameObjs:\t\t" << m_MaxNumGameObjs << "\nMaxNumGraphObjs:\t" << m_MaxNumGraphObjs
        << "\nMaxNumTris:\t\t" << m_MaxNumTris << "\nMaxNumVerts:\t\t" << m_MaxNumVerts;
    // The load is a fraction; the cast cuts the decimals, so 0.376 is printed as 37%.
    const int32_t water = static_cast<int32_t>(m_Sources->WaterThreadLoad() * 100.0f);
    // UpdTimeEventSys and App-Draw, added up for the "Sum" line. Their maxima may stem from
    // different frames, so the summed maximum is an upper bound and not a measured frame.
    const ProfileSection& s63 = t.sections[63];
    const ProfileSection& s65 = t.sections[65];
    out << "\n\n" << kEquals << "\nWater-Thread: " << water << "% (WaterSimIntegrationStepTime: "
        << section(54) << " ms)\nUpdTimeEventSys\t\t" << section(63) << " ms\nUpdTimeTimer\t\t"
        << section(71) << " ms\nAppDrawTime:\t\t" << section(65) << " ms\n *** Sum:\t\t"
        << (s63.max + s65.max) * 1000.0f << " / " << (s63.Average() + s65.Average()) * 1000.0
        << " ms\nOnIdleTime:\t\t" << section(72) << " ms\n" << kEquals << "\n\nCallbackTime:\t\t"
        << section(64) << " ms\nMaxWorldNotifyTime:\t" << section(70) << " ms\n\nVIDEORAM:\n"
        << kDashes;
    // The log shows the highest readings, not the latest one.
    const VideoMemoryStatistics& v = m_MaxVideoMemory;
    out << "\nMaxNumTex:\t\t" << v.textureCount << "\nMaxNumTexBytes:\t\t" << v.textureBytes
        << "\nMaxNumVBuf:\t\t" << v.vertexBufferCount << "\nMaxNumVBufBytes:\t"
        << v.vertexBufferBytes << "\nMaxNumIBuf:\t\t" << v.indexBufferCount
        << "\nMaxNumIBufBytes:\t" << v.indexBufferBytes << "\nMaxNumLoadedCasts:\t"
        << m_MaxNumLoadedCasts << "\nMaxTotalBytes:\t\t" << v.totalBytes << "\n" << kDashes
        << "\n";
    out.Write(t.SectionsText());
    out << "\n\nAISystem UpdateTimeLog(): \n" << kDashes << "\n";
    // These sections are listed here with their own labels; each number has to match the place of
    // the same label in kLabels.
    const std::pair<size_t, const char*> updates[] = {
        {58, "PlantSystemUpdateTime"}, {56, "TerraformSysUpdateIntegrationTime"},
        {57, "WorldUpdateIntegrationTime"}, {60, "StatisticsDayUpdate"},
        {61, "EcoSimUpdate"}, {62, "GameObjectivesUpdate"}};
    // Each round first closes the line before it with " ms", the first round having none to close.
    // The last entry is closed after the loop.
    for (size_t i = 0; i < std::size(updates); ++i)
        out << (i == 0 ? "\n" : " ms\n") << updates[i].second << ":\n\t\t\t\t"
            << section(updates[i].first);
    out << " ms\n\n";
    out.Write(m_Sources->AITimeLog());
    const std::pair<int32_t, const char*> kinds[] = {
        {evtTimer, "evtTimer"},         {evtMouseMove, "evtMouseMove"},
        {evtKeyPress, "evtKeyPress"},   {evtKeyRepeat, "evtKeyRepeat"},
        {evtKeyRelease, "evtKeyRelease"}, {evtDoubleClick, "evtDoubleClick"},
        {evtChar, "evtChar"},           {evtMouseWheel, "evtMouseWheel"}};
    // One block for each kind of event, with the text the event system keeps for it.
    for (const auto& [kind, name] : kinds)
    {
        out << "\nEventSystem CallbackTimeLog (" << name << "):\n" << kDashes << "\n";
        out.Write(m_Sources->CallbackTimeLog(kind));
    }
    out << "\n";
}

void CPerformanceStatisticsImpl::WriteMemoryLog(const std::string& file)
{
    // The map sorts by name, so the log lists AudioSystem first and GraphicSystem last, whatever
    // the order of the list below. The estimates are made before the file is opened.
    std::map<std::string, int64_t> estimates;
    for (const char* system : {"CollisionSystem", "CellPartitionSystem", "GraphicSystem",
                               "GameObjectManager", "AudioSystem"})
        estimates[system] = m_Sources->MemoryEstimate(system);
    WideLog out(file);
    if (!out.IsOpen())
        return;
    out << "\nCurrent memory usage:" << "\n" << kDashes << "\nNum GameObjects   : "
        << m_Sources->GameObjectCount() << "\nNum GraphicObjects: "
        << m_Sources->GraphicObjectCount() << "\n" << kDashes << "\n\n";
    int64_t sum = 0;
    for (const auto& [name, bytes] : estimates)
    {
        // Each line is cut to whole kB, while the sum is kept in bytes and divided once at the
        // end. Two systems of 1536 bytes are listed with 1 kB each and 3 kB together.
        out << name << ":\n\t\t\t" << bytes / 1024 << " kB\n";
        // Flushed line by line, so that a finished entry does not wait in the stream's buffer.
        out.Flush();
        sum += bytes;
    }
    out << "\n" << kDashes << "\n" << "\nComplete:\t\t" << sum / 1024 << " kB\n";
    out.Flush();
}

// Called on both sides of a device reset: the query belongs to the device, so it is released
// before and made anew after. If that fails the pointer is null and video memory is simply not
// read.
void CPerformanceStatisticsImpl::OnDeviceReset(bool before)
{
    ReleaseQuery();
    if (!before && m_Sources)
        m_Query = m_Sources->CreateResourceQuery();
}

// Does nothing before Initialize or on a second call, so the destructor can call it in any case.
// The maxima in the members are kept; clearing m_Initialized turns Reset and WriteStatisticsLog
// off.
void CPerformanceStatisticsImpl::Shutdown()
{
    if (!m_Initialized)
        return;
    ReleaseQuery();
    m_RenderStatistics.reset();
    m_Sections.reset();
    m_Initialized = false;
}
