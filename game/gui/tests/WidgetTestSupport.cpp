/*
 * Sets up and takes down the surroundings that widget tests run in: a manual clock, the recording
 * device, a fixed character width and textures held in memory. SetUp installs the fixture's own
 * objects as global sources, and TearDown removes them before the fixture is destroyed. The clock
 * alone is shared by all tests and keeps its time from one to the next.
 */
#include "game/gui/tests/WidgetTestSupport.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/TextBase.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/shell/TimerImpl.h"
#include "platform/win32/Clock.h"

#include <cstring>

namespace guitest
{
void MemoryTextures::Add(const std::string& fileName, const std::string& folder, uint32_t width,
                         uint32_t height, const std::vector<uint32_t>& clear)
{
    NiPointer<NiPixelData> pixels = new NiPixelData(width, height, PixelFormatDesc::RGBA32());
    uint8_t* bytes = pixels->GetPixels(0);
    for (uint32_t i = 0; i < width * height; ++i)
    {
        const uint32_t value = 0xFF808080u;
        std::memcpy(bytes + i * 4, &value, 4);
    }
    // Indices count texels row by row from the start, so 17 in a texture 16 wide is the second
    // texel of the second row. Only the alpha differs from the other texels.
    for (uint32_t index : clear)
    {
        const uint32_t value = 0x00808080u;
        std::memcpy(bytes + index * 4, &value, 4);
    }
    m_Textures[{fileName, folder}] =
        NiSourceTexture::CreateFromPixelData(pixels, TextureFormatPrefs());
}

NiTexture* MemoryTextures::Acquire(const std::string& fileName, const std::string& folder)
{
    auto it = m_Textures.find({fileName, folder});
    if (it == m_Textures.end())
        return nullptr;
    // Only successful lookups count as loads.
    ++loads;
    return it->second;
}

bool MemoryTextures::Ensure(const std::string& fileName, const std::string& folder)
{
    return m_Textures.count({fileName, folder}) != 0;
}

void MemoryTextures::Release(const std::string&, const std::string&)
{
    // Only counted: the map keeps its reference, so the same texture can be acquired again.
    ++releases;
}

void MemoryTextures::Clear()
{
    m_Textures.clear();
}

namespace
{
// One clock for every widget test, so that the game's timers only ever see time go forward.
platform::ManualClock& Clock()
{
    static platform::ManualClock clock{1000000};
    return clock;
}
} // namespace

void WidgetTest::AdvanceTimers(double seconds)
{
    // The time has to move before the tick, or the timers would see no time pass.
    Clock().AdvanceSeconds(seconds);
    TIMER().Tick();
}

void WidgetTest::SetUp()
{
    // The manual clock must be in place before the first tick, so that the timers start from its
    // time.
    platform::SetClockSource(&Clock());
    TIMER().Tick();
    DX9Test::SetUp();
    driver.SetLogging(false);
    ResetLogs();
    ASSERT_NE(Create(FullScreen(800, 600, 60)), nullptr);
    TextBase::SetCharacterMeasure(&measure);
    GraphicObject2D::SetTextureSource(&textures);
}

void WidgetTest::TearDown()
{
    // Widgets go first, while the texture source and character measure they may use are still
    // installed.
    GUI().Shutdown();
    // The GUI object outlives the test, so settings a test may have changed are put back for the
    // next one.
    GUI().SetReferenceResolution(1024, 768);
    GUI().SetAutoScale(true);
    if (GUIBase* focused = GUIBase::GetFocusedWidget())
        focused->SetFocus(false);
    GraphicObject2D::SetTextureSource(nullptr);
    textures.Clear();
    TextBase::SetCharacterMeasure(nullptr);
    DX9Test::TearDown();
    platform::SetClockSource(nullptr);
}

Layer* WidgetTest::RootLayer(const std::u16string& name)
{
    Layer* layer = GUI().GetLayers().CreateWidget(name, nullptr);
    layer->SetPixelPosition(0, 0);
    layer->SetPixelSize(800, 600);
    return layer;
}
} // namespace guitest
