// The shipped ground, shadow, tree and grass shaders: every text shader compiles, binds exactly
// the maps and reads exactly the global constants the ground viewer, the shadow geometry, the
// plant system and the grass set, and its programs compile for their profiles, as does every
// program that any shipped text shader's pass names.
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

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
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

// Global name -> (first register, register count) of a constant map.
std::map<std::string, std::pair<uint32_t, uint32_t>> GlobalRegisters(NSBConstantMap* map)
{
    std::map<std::string, std::pair<uint32_t, uint32_t>> registers;
    if (map)
        for (NiD3DShaderConstantMapEntry* e = map->GetFirstEntry(); e; e = map->GetNextEntry())
            if (e->IsGlobal())
                registers[e->GetKey()] = {e->GetShaderRegister(), e->GetRegisterCount()};
    return registers;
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
    // Parses data/shader/<file>.nsf without any report: its shaders by name.
    std::map<std::string, NSBShader*> ParseAll(const std::string& file)
    {
        const std::string path = kShaderFolder + file + ".nsf";
        EXPECT_EQ(NSFParseFile(path.c_str()), 0) << path;
        EXPECT_TRUE(Reports().empty()) << file << ": " << (Reports().empty() ? "" : Reports()[0]);
        std::map<std::string, NSBShader*> shaders;
        for (const auto& holder : NSFGetParsedShaders())
            shaders[holder->GetShader()->GetName()] = holder->GetShader();
        return shaders;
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

// Tiles of up to three blend maps draw in one pass that sums them; more blend maps draw one
// pass per blend map, the later ones added on top.
TEST_F(ShippedShaders, GroundTilesReadTheViewersConstantsAndEveryBlendMapOnce)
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
        const bool onePass = blendMaps <= 3;
        const std::string name = CShaderSystemImpl::GetShaderName(number);
        SCOPED_TRACE(name);
        NSBShader* shader = Parse(name);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(GlobalNames(*shader), deep ? deepGlobals : tileGlobals);
        NSBShaderImplementation* impl = shader->GetImplementationByName("Programmable");
        ASSERT_NE(impl, nullptr);
        const int passes = onePass ? 1 : blendMaps;
        ASSERT_EQ(impl->GetPassCount(), uint32_t(passes));

        Names read;
        std::multiset<int> maps;
        for (int p = 0; p < passes; ++p)
        {
            NSBShaderPass* pass = impl->GetPass(p, false);
            ASSERT_NE(pass, nullptr);
            Names defined;
            MapNames(pass->GetVertexConstantMap(), read, defined);
            MapNames(pass->GetPixelConstantMap(), read, defined);
            EXPECT_EQ(defined, (Names{"WorldViewProj", "World", "EyePos"}));
            // Blend map p with its three surfaces and the weight map; the first pass adds snow
            // and, in the deep sea, the caustics (sampler 6, left empty on dry tiles), then the
            // one-pass tiles' second and third blend maps with their surfaces.
            std::vector<int> expected = {p, 11 + 3 * p, 12 + 3 * p, 13 + 3 * p, 10};
            if (p == 0)
            {
                expected.push_back(41);
                if (onePass && blendMaps > 1)
                    expected.push_back(deep ? 42 : -1);
                else if (deep)
                    expected.push_back(42);
                for (int b = 1; onePass && b < blendMaps; ++b)
                    expected.insert(expected.end(), {b, 11 + 3 * b, 12 + 3 * b, 13 + 3 * b});
            }
            EXPECT_EQ(ShaderMaps(*pass), expected) << "pass " << p;
            for (int map : expected)
                if (map >= 0 && (p == 0 || map != 10))
                    maps.insert(map);
            EXPECT_EQ(pass->GetVertexShaderProgramEntryPoint(),
                      deep ? "GroundTileDeepSeaVS" : "GroundTileVS");
        }
        EXPECT_EQ(read, deep ? deepRead : tileRead);
        // Together the passes read every blend map and surface slot the tile fills, each once.
        EXPECT_EQ(maps.size(), size_t(4 * blendMaps + 2 + (deep ? 1 : 0)));
        EXPECT_EQ(std::set<int>(maps.begin(), maps.end()).size(), maps.size());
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

// Every HLSL program that a pass of a shipped text shader names ("VSProgram <file> <entry>
// <profile>", "PSProgram ..."), as (file, entry, profile).
std::set<std::tuple<std::string, std::string, std::string>> ProgramsTheShadersName()
{
    std::set<std::tuple<std::string, std::string, std::string>> named;
    for (const auto& entry : std::filesystem::directory_iterator(kShaderFolder))
    {
        if (entry.path().extension() != ".nsf")
            continue;
        std::istringstream lines(ReadText(entry.path().string()));
        std::string line;
        while (std::getline(lines, line))
        {
            std::istringstream words(line);
            std::string kind, file, name, profile;
            if ((words >> kind >> file >> name >> profile) &&
                (kind == "VSProgram" || kind == "PSProgram") && file.ends_with(".hlsl"))
                named.emplace(file, name, profile);
        }
    }
    return named;
}

TEST(ShippedShaderPrograms, EveryEntryPointCompilesForItsProfile)
{
    struct Program
    {
        std::string file;
        std::string entry;
        std::string profile;
    };
    std::vector<Program> programs = {
        {"GroundTile.hlsl", "GroundTileVS", "vs_2_0"},
        {"GroundTile.hlsl", "GroundTileDeepSeaVS", "vs_2_0"},
        {"GroundTile.hlsl", "GroundTileFirstPS", "ps_2_0"},
        {"GroundTile.hlsl", "GroundTileNextPS", "ps_2_0"},
        {"GroundTile.hlsl", "GroundTileFirstDeepSeaPS", "ps_2_0"},
        {"GroundTile.hlsl", "GroundTileTwoMapsPS", "ps_2_0"},
        {"GroundTile.hlsl", "GroundTileThreeMapsPS", "ps_2_0"},
        {"GroundTile.hlsl", "GroundTileTwoMapsDeepSeaPS", "ps_2_0"},
        {"GroundTile.hlsl", "GroundTileThreeMapsDeepSeaPS", "ps_2_0"},
        {"GroundTile.hlsl", "GroundTileNextDeepSeaPS", "ps_2_0"},
        {"Shadow.hlsl", "ShadowVS", "vs_2_0"},
        {"Shadow.hlsl", "ShadowPS", "ps_2_0"},
        {"Shadow.hlsl", "ShadowPlantPS", "ps_2_0"},
        {"Tree.hlsl", "BranchVS", "vs_2_0"},
        {"Tree.hlsl", "BranchNBTVS", "vs_2_0"},
        {"Tree.hlsl", "LeafVS", "vs_2_0"},
        {"Tree.hlsl", "BranchPickVS", "vs_2_0"},
        {"Tree.hlsl", "BranchNBTPickVS", "vs_2_0"},
        {"Tree.hlsl", "LeafPickVS", "vs_2_0"},
        {"Tree.hlsl", "ShadowedPS", "ps_2_0"},
        {"Tree.hlsl", "BranchNBTPS", "ps_2_0"},
        {"Tree.hlsl", "LeafPS", "ps_2_0"},
        {"TreePick.hlsl", "main", "ps_2_0"},
        {"Grass.hlsl", "GrassVS", "vs_2_0"},
        {"Grass.hlsl", "GrassPS", "ps_2_0"},
        {"Sky.hlsl", "SkydomeVS", "vs_2_0"},
        {"Sky.hlsl", "PanoramaVS", "vs_2_0"},
        {"Sky.hlsl", "CloudsVS", "vs_2_0"},
        {"Sky.hlsl", "CloudsPS", "ps_2_0"},
        {"Sky.hlsl", "ExtAreaVS", "vs_2_0"},
        {"Sky.hlsl", "ExtAreaBackdropVS", "vs_2_0"},
        {"Sky.hlsl", "ExtAreaPS", "ps_2_0"},
        {"Sky.hlsl", "ColouredPS", "ps_2_0"},
    };
    // A program that a pass names and that fails here leaves that pass without it in the game,
    // so those are compiled too, whether listed above or not.
    const auto named = ProgramsTheShadersName();
    EXPECT_TRUE(named.count({"Sky.hlsl", "ColouredPS", "ps_2_0"})); // the scan reads the passes
    for (const auto& [file, entry, profile] : named)
    {
        const auto same = [&](const Program& p)
        { return p.file == file && p.entry == entry && p.profile == profile; };
        if (std::none_of(programs.begin(), programs.end(), same))
            programs.push_back({file, entry, profile});
    }
    for (const Program& p : programs)
    {
        std::string errors;
        EXPECT_TRUE(Compiles(p.file, p.entry, p.profile, errors)) << p.entry << ": " << errors;
    }
}

// The tree shaders the wrapper asks for by kind: the wind matrices in every one (all four), the
// leaf cluster table in the leaf ones, the sun in the lit ones and the pick colour in the
// picking ones; bark and fronds darkened by the self-shadow map, bark with a normal map.
TEST_F(ShippedShaders, TreesReadTheWindAndTheirMapsByKind)
{
    const std::map<std::string, NSBShader*> shaders = ParseAll("Tree");
    struct Kind
    {
        int32_t number;
        bool leaf;
        bool pick;
        std::vector<int> maps; // -1: the base map
    };
    const Kind kinds[] = {
        {SHADER_BRANCH, false, false, {-1, 0}},   {SHADER_BRANCHNBT, false, false, {-1, 0, 1}},
        {SHADER_FROND, false, false, {-1, 0}},    {SHADER_LEAF, true, false, {-1}},
        {SHADER_BRANCHPICK, false, true, {-1}},   {SHADER_BRANCHNBTPICK, false, true, {-1}},
        {SHADER_FRONDPICK, false, true, {-1}},    {SHADER_LEAFPICK, true, true, {-1}},
    };
    EXPECT_EQ(shaders.size(), std::size(kinds));
    for (const Kind& kind : kinds)
    {
        const std::string name = CShaderSystemImpl::GetShaderName(kind.number);
        SCOPED_TRACE(name);
        const auto found = shaders.find(name);
        ASSERT_NE(found, shaders.end());
        Names globals = {"g_amWindMatrices"};
        if (kind.leaf)
            globals.insert("g_avLeafClusters");
        if (kind.pick)
            globals.insert("PickColor");
        else
            globals.insert({"SunLightDirectionWS", "SunLightAmbient", "SunLightDiffuse"});
        EXPECT_EQ(GlobalNames(*found->second), globals);

        NSBShaderImplementation* impl = found->second->GetImplementationByName("Programmable");
        ASSERT_NE(impl, nullptr);
        ASSERT_EQ(impl->GetPassCount(), 1u);
        NSBShaderPass* pass = impl->GetPass(0, false);
        const auto vertex = GlobalRegisters(pass->GetVertexConstantMap());
        ASSERT_TRUE(vertex.count("g_amWindMatrices"));
        EXPECT_EQ(vertex.at("g_amWindMatrices"), std::make_pair(16u, 16u)); // four matrices
        if (kind.leaf)
        {
            ASSERT_TRUE(vertex.count("g_avLeafClusters"));
            EXPECT_EQ(vertex.at("g_avLeafClusters"), std::make_pair(40u, 192u));
        }
        else
            EXPECT_FALSE(vertex.count("g_avLeafClusters"));
        const auto pixel = GlobalRegisters(pass->GetPixelConstantMap());
        EXPECT_EQ(pixel.count("PickColor"), kind.pick ? 1u : 0u);
        EXPECT_EQ(ShaderMaps(*pass), kind.maps);
    }
}

TEST_F(ShippedShaders, GrassReadsTheLightColourAndTheBlendSwitch)
{
    NSBShader* shader = Parse("Grass");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetName(), CShaderSystemImpl::GetShaderName(SHADER_GRASS));
    EXPECT_EQ(GlobalNames(*shader), (Names{"LightColor", "AlphaBlend"}));
    NSBShaderImplementation* impl = shader->GetImplementationByName("Programmable");
    ASSERT_NE(impl, nullptr);
    NSBShaderPass* pass = impl->GetPass(0, false);
    ASSERT_NE(pass, nullptr);
    Names globals, defined;
    MapNames(pass->GetVertexConstantMap(), globals, defined);
    MapNames(pass->GetPixelConstantMap(), globals, defined);
    EXPECT_EQ(globals, (Names{"LightColor", "AlphaBlend"}));
    EXPECT_EQ(defined, Names{"WorldViewProj"});
    EXPECT_EQ(ShaderMaps(*pass), std::vector<int>{0}); // the atlas the grass puts in map 0
}

// The surroundings' shaders parse under the names the shader system asks for; the exterior
// ground draws its solid backdrop and then its fading skin, both lit and snow-blended alike.
TEST_F(ShippedShaders, TheSurroundingsReadTheirConstantsAndTheSkirtDrawsItsBackdropFirst)
{
    const std::map<std::string, NSBShader*> shaders = ParseAll("Sky");
    const Names expected = {CShaderSystemImpl::GetShaderName(SHADER_EXTAREA),
                            CShaderSystemImpl::GetShaderName(SHADER_CLOUDS),
                            CShaderSystemImpl::GetShaderName(SHADER_SKYDOME),
                            CShaderSystemImpl::GetShaderName(SHADER_PANORAMA)};
    Names names;
    for (const auto& [name, shader] : shaders)
        names.insert(name);
    EXPECT_EQ(names, expected);

    const auto found = shaders.find(CShaderSystemImpl::GetShaderName(SHADER_EXTAREA));
    ASSERT_NE(found, shaders.end());
    NSBShaderImplementation* impl = found->second->GetImplementationByName("Programmable");
    ASSERT_NE(impl, nullptr);
    ASSERT_EQ(impl->GetPassCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        NSBShaderPass* pass = impl->GetPass(i, false);
        ASSERT_NE(pass, nullptr);
        Names globals, defined;
        MapNames(pass->GetVertexConstantMap(), globals, defined);
        MapNames(pass->GetPixelConstantMap(), globals, defined);
        EXPECT_EQ(globals, (Names{"LightColor", "TexBlendFac"}));
        EXPECT_EQ(defined, Names{"WorldViewProj"});
    }
}
