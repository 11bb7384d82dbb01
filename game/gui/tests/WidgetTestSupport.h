#pragma once
// The widget tests' world: an 800 x 600 screen on the recording device (no window), every
// character 10 pixels wide, and textures from memory by (file name, folder) whose loads and
// releases are counted. Root layers and queued widgets are deleted after each test.
#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiSourceTexture.h"
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/CharacterMeasure.h"

#include <map>
#include <string>
#include <utility>

class Layer;

namespace guitest
{
class FixedWidthMeasure : public CharacterMeasure
{
public:
    void SelectFont(const std::string&, uint16_t) override {}
    uint16_t GetCharWidth(const char16_t*, uint32_t) override { return 10; }
};

class MemoryTextures : public GraphicObject2D::TextureSource
{
public:
    // A width x height texture with the alpha of every texel; texels listed in `clear` (by
    // index) have alpha 0.
    void Add(const std::string& fileName, const std::string& folder, uint32_t width,
             uint32_t height, const std::vector<uint32_t>& clear = {});
    NiTexture* Acquire(const std::string& fileName, const std::string& folder) override;
    bool Ensure(const std::string& fileName, const std::string& folder) override;
    void Release(const std::string& fileName, const std::string& folder) override;
    void Clear();

    int loads = 0;
    int releases = 0;

private:
    std::map<std::pair<std::string, std::string>, NiPointer<NiSourceTexture>> m_Textures;
};

class WidgetTest : public dx9test::DX9Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A root layer covering the screen.
    Layer* RootLayer(const std::u16string& name = u"root");
    // Moves the clock on and runs the game's timers.
    void AdvanceTimers(double seconds);

    FixedWidthMeasure measure;
    MemoryTextures textures;
};
} // namespace guitest
