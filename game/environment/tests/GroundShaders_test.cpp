// The shipped ground and shadow shaders: every text shader compiles, binds exactly the maps and
// reads exactly the global constants the ground viewer and the shadow geometry set, and its
// programs compile for their profiles.
#include "engine/dx9/NiD3DShaderConstantMapEntry.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBAttributeList.h"
#include "engine/shaders/NSBConstantMap.h"
#include "engine/shaders/NSBShader.h"
#include "engine/shaders/NSBShaderImplementation.h"
#include "engine/shaders/NSBShaderPass.h"
#include "engine/shaders/NSBShaderStage.h"
#include "engine/shaders/NSFParser.h"
#include "engine/shaders/NSFShaderHolder.h"
#include "engine/shaders/ShaderAttributeInfo.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "platform/d3dx9/D3DXShader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string kShaderFolder = std::string(TAMBER_SOURCE_DIR) + "/data/shader/";

std::vector<std::string>& Reports()
{
    static std::vector<std::string> reports;
    return reports;
}

int32_t Record(const char* message, uint32_t, uint32_t)
{
    Reports().push_back(message ? message : "");
    return 0;
}

using Names = std::set<std::string>;

Names GlobalNames(NSBShader& shader)
{
    Names names;
    NSBAttributeList* list = shader.GetGlobalAttributeList();
    for (ShaderAttributeInfo* a = list->GetFirstAttribute(); a; a = list->GetNextAttribute())
        names.insert(a->GetName());
    return names;
}

// The globals a constant map reads, and the engine values it asks for.
void MapNames(NSBConstantMap* map, Names& globals, Names& defined)
{
    if (!map)
        return;
    for (NiD3DShaderConstantMapEntry* e = map->GetFirstEntry(); e; e = map->GetNextEntry())
        (e->IsGlobal() ? globals : defined).insert(e->GetKey());
}

// The shader maps the pass's samplers bind, in sampler order (-1 for any other source).
std::vector<int> ShaderMaps(NSBShaderPass& pass)
{
    std::vector<int> maps;
    for (uint32_t i = 0; i < pass.GetStageCount(); ++i)
    {
        NSBShaderStage* stage = pass.GetStage(i, false);
        if (!stage)
            continue;
        const uint32_t flags = stage->GetTextureFlags();
        maps.push_back(((flags >> 24) & 0xF) == 2 ? int(flags & 0xFFFF) : -1);
    }
    return maps;
}

class ShippedShaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reports().clear();
        ShaderFactory::SetErrorCallback(&Record);
    }
    void TearDown() override
    {
        ShaderFactory::SetErrorCallback(nullptr);
        NSFReleaseParsedShaders();
    }
    // Parses data/shader/<name>.nsf: exactly one shader of that name, without any report.
    NSBShader* Parse(const std::string& name)
    {
        const std::string path = kShaderFolder + name + ".nsf";
        EXPECT_EQ(NSFParseFile(path.c_str()), 0) << path;
        EXPECT_TRUE(Reports().empty()) << name << ": " << (Reports().empty() ? "" : Reports()[0]);
        const auto& shaders = NSFGetParsedShaders();
        if (shaders.size() != 1)
        {
            ADD_FAILURE() << name << " holds " << shaders.size() << " shaders";
            return nullptr;
        }
        NSBShader* shader = shaders[0]->GetShader();
        EXPECT_EQ(shader->GetName(), name);
        return shader;
    }
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Compiles(const std::string& file, const std::string& entry, const std::string& profile,
              std::string& errors)
{
    const std::string text = ReadText(kShaderFolder + file);
    platform::ID3DXBuffer* code = nullptr;
    platform::ID3DXBuffer* messages = nullptr;
    const platform::HRESULT hr =
        platform::D3DXCompileShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr,
                                    entry.c_str(), profile.c_str(), 0, &code, &messages, nullptr);
    if (messages)
    {
        errors = static_cast<const char*>(messages->GetBufferPointer());
        messages->Release();
    }
    if (code)
        code->Release();
    return platform::SUCCEEDED(hr) && code;
}
} // namespace

TEST_F(ShippedShaders, GroundTilesReadTheViewersConstantsAndOnePassPerBlendMap)
{
    const Names tileGlobals = {"GroundFillMode",      "SunLightDirectionWS", "SunLightAmbient",
                               "SunLightDiffuse",     "SunLightSpecular",    "GroundBlendColorMin",
                               "GroundBlendColorMax", "FogColor",            "FogNearDist",
                               "FogFarDist",          "FogDensity"};
    Names deepGlobals = tileGlobals;
    deepGlobals.insert({"WATERGROUND_COLOR", "CAUST_ITERATION_FACTOR"});
    // Every global but the fill mode (a render state) is read by the programs.
    Names tileRead = tileGlobals;
    tileRead.erase("GroundFillMode");
    Names deepRead = deepGlobals;
    deepRead.erase("GroundFillMode");

    for (int32_t number = SHADER_GROUNDTILE_FIRST; number <= SHADER_GROUNDTILEDEEPSEA_LAST;
         ++number)
    {
        const bool deep = number >= SHADER_GROUNDTILEDEEPSEA_FIRST;
        const int blendMaps = (number - (deep ? SHADER_GROUNDTILEDEEPSEA_FIRST
                                              : SHADER_GROUNDTILE_FIRST)) + 1;
        const std::string name = CShaderSystemImpl::GetShaderName(number);
        SCOPED_TRACE(name);
        NSBShader* shader = Parse(name);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(GlobalNames(*shader), deep ? deepGlobals : tileGlobals);
        NSBShaderImplementation* impl = shader->GetImplementationByName("Programmable");
        ASSERT_NE(impl, nullptr);
        ASSERT_EQ(impl->GetPassCount(), uint32_t(blendMaps));

        Names read;
        std::set<int> maps;
        for (int p = 0; p < blendMaps; ++p)
        {
            NSBShaderPass* pass = impl->GetPass(p, false);
            ASSERT_NE(pass, nullptr);
            Names defined;
            MapNames(pass->GetVertexConstantMap(), read, defined);
            MapNames(pass->GetPixelConstantMap(), read, defined);
            EXPECT_EQ(defined, (Names{"WorldViewProj", "World", "EyePos"}));
            // Blend map p with its three surfaces and the weight map; the first pass adds snow
            // and, in the deep sea, the caustics.
            std::vector<int> expected = {p, 11 + 3 * p, 12 + 3 * p, 13 + 3 * p, 10};
            if (p == 0)
            {
                expected.push_back(41);
                if (deep)
                    expected.push_back(42);
            }
            EXPECT_EQ(ShaderMaps(*pass), expected) << "pass " << p;
            maps.insert(expected.begin(), expected.end());
            EXPECT_EQ(pass->GetVertexShaderProgramEntryPoint(),
                      deep ? "GroundTileDeepSeaVS" : "GroundTileVS");
        }
        EXPECT_EQ(read, deep ? deepRead : tileRead);
        // Together the passes read every blend map and surface slot the tile fills.
        EXPECT_EQ(maps.size(), size_t(4 * blendMaps + 2 + (deep ? 1 : 0)));
    }
}

TEST_F(ShippedShaders, ShadowsDrawTheirTextureFromShaderMapZero)
{
    for (const int32_t number : {SHADER_SHADOW, SHADER_SHADOWPLANT})
    {
        const std::string name = CShaderSystemImpl::GetShaderName(number);
        SCOPED_TRACE(name);
        NSBShader* shader = Parse(name);
        ASSERT_NE(shader, nullptr);
        EXPECT_TRUE(GlobalNames(*shader).empty());
        NSBShaderImplementation* impl = shader->GetImplementationByName("Programmable");
        ASSERT_NE(impl, nullptr);
        ASSERT_EQ(impl->GetPassCount(), 1u);
        NSBShaderPass* pass = impl->GetPass(0, false);
        Names globals, defined;
        MapNames(pass->GetVertexConstantMap(), globals, defined);
        MapNames(pass->GetPixelConstantMap(), globals, defined);
        EXPECT_TRUE(globals.empty());
        EXPECT_EQ(defined, Names{"WorldViewProj"});
        EXPECT_EQ(ShaderMaps(*pass), std::vector<int>{0});
    }
}

TEST(ShippedShaderPrograms, EveryEntryPointCompilesForItsProfile)
{
    struct Program
    {
        const char* file;
        const char* entry;
        const char* profile;
    };
    const Program programs[] = {
        {"GroundTile.hlsl", "GroundTileVS", "vs_2_0"},
        {"GroundTile.hlsl", "GroundTileDeepSeaVS", "vs_2_0"},
        {"GroundTile.hlsl", "GroundTileFirstPS", "ps_2_0"},
        {"GroundTile.hlsl", "GroundTileNextPS", "ps_2_0"},
        {"GroundTile.hlsl", "GroundTileFirstDeepSeaPS", "ps_2_0"},
        {"GroundTile.hlsl", "GroundTileNextDeepSeaPS", "ps_2_0"},
        {"Shadow.hlsl", "ShadowVS", "vs_2_0"},
        {"Shadow.hlsl", "ShadowPS", "ps_2_0"},
        {"Shadow.hlsl", "ShadowPlantPS", "ps_2_0"},
    };
    for (const Program& p : programs)
    {
        std::string errors;
        EXPECT_TRUE(Compiles(p.file, p.entry, p.profile, errors)) << p.entry << ": " << errors;
    }
}
