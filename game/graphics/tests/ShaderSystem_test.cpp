/*
 * Checks the table that maps shader numbers to names and holds the shaders the process-wide
 * factory returns for them. Initialize walks the named values, asks the factory for each and keeps
 * a reference to what it gets; ReleaseShaders gives those references back. It also works out the
 * newest time among the shader source files, so the tests control both the factory's contents and
 * the files in the shader folder. Factory() has to run before Initialize, which fails when no
 * factory is installed.
 */
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/tests/GraphicsTestSupport.h"
#include "game/graphics/tests/ScriptedShaderFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utime.h>

namespace
{
using graphicstest::ScriptedShaderFactory;

TEST(ShaderSystem, ShaderNamesByValue)
{
    // The named values run from 1 to 61; 0, 62 and -1 lie just outside and give an empty name
    // instead of reading past the table.
    const std::pair<int32_t, const char*> cases[] = {
        {0, ""},
        {62, ""},
        {-1, ""},
        {1, "LitSkinning"},
        {14, "Shadow"},
        {31, "GroundTileTrippleSet"},
        {39, "GroundTileSingleSetDeepSea"},
        {48, "GroundTileDecSetDeepSea"},
        {49, "PickGroundTile"},
        {58, "BranchNBTPick"},
        {61, "Reflection"},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(CShaderSystemImpl::GetShaderName(value), name) << value;
}

class ShaderSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphicstest::ClearLogs();
        graphicstest::RemoveTree("shader");
    }
    void TearDown() override
    {
        if (m_Factory)
            m_Factory->Uninstall();
        graphicstest::RemoveTree("shader");
    }

    ScriptedShaderFactory& Factory()
    {
        m_Factory = new ScriptedShaderFactory();
        m_Factory->Install();
        return *m_Factory;
    }

    NiPointer<ScriptedShaderFactory> m_Factory;
};

TEST_F(ShaderSystemTest, InitializeFailsWithoutAShaderFactory)
{
    CShaderSystemImpl shaders;
    EXPECT_FALSE(shaders.Initialize());
    EXPECT_NE(graphicstest::LogText("error.log").find("NiD3DShaderFactory could not be retrieved!"),
              std::string::npos);
    // -1 means that no file time is known, which is also the state after a failed start.
    EXPECT_EQ(shaders.GetNewestShaderFileTime(), -1);
}

TEST_F(ShaderSystemTest, SlotsHoldTheFactorysShadersByValue)
{
    ScriptedShaderFactory& factory = Factory();
    // AddShader returns a plain pointer while the factory's map holds one reference; keeping it in
    // a smart pointer here adds the second.
    NiShaderPtr standard = factory.AddShader("Standard");
    NiShaderPtr bloom = factory.AddShader("Bloom");
    NiShaderPtr tile = factory.AddShader("GroundTileTrippleSet");

    CShaderSystemImpl shaders;
    ASSERT_TRUE(shaders.Initialize());
    // Every named value asked for once, in order, implementation 0; slot 0 not at all.
    ASSERT_EQ(factory.requests.size(), 61u);
    // First and last request belong to values 1 and 61, which fits the 61 requests counted above.
    EXPECT_EQ(factory.requests.front(), "LitSkinning#0");
    EXPECT_EQ(factory.requests.back(), "Reflection#0");

    EXPECT_EQ(shaders[SHADER_STANDARD], standard.operator NiShader*());
    EXPECT_EQ(shaders[SHADER_BLOOM], bloom.operator NiShader*());
    EXPECT_EQ(shaders[31], tile.operator NiShader*());
    // The factory knows three names and returns null for the rest, so the other slots must stay
    // null and not take a neighbour's shader.
    for (int32_t i = 0; i < SHADER_COUNT; ++i)
    {
        const bool provided = i == SHADER_STANDARD || i == SHADER_BLOOM || i == 31;
        EXPECT_EQ(shaders[i] != nullptr, provided) << i;
    }
    // Indices just past either end give null and are not read from the table.
    EXPECT_EQ(shaders[SHADER_COUNT], nullptr);
    EXPECT_EQ(shaders[-1], nullptr);
    // The table holds its own reference beside the factory's and the test's.
    EXPECT_EQ(standard->GetRefCount(), 3u);

    // Only the table's own reference is given back, so the count falls from 3 to 2 and the shader
    // lives on.
    shaders.ReleaseShaders();
    EXPECT_EQ(shaders[SHADER_STANDARD], nullptr);
    EXPECT_EQ(standard->GetRefCount(), 2u);
}

TEST_F(ShaderSystemTest, NewestShaderFileTimeComesFromEffectAndTextShaders)
{
    // The inner block ends the first system before the source files are written. A binary shader
    // alone leaves the time at -1, since only .fx and .nsf files count.
    Factory();
    {
        CShaderSystemImpl shaders;
        graphicstest::WriteFile("shader/binary.nsb", "x");
        ASSERT_TRUE(shaders.Initialize());
        EXPECT_EQ(shaders.GetNewestShaderFileTime(), -1);
    }

    graphicstest::WriteFile("shader/a.fx", "x");
    // The subfolder and the capital extension check that the search goes down the tree and ignores
    // letter case.
    graphicstest::WriteFile("shader/sub/b.NSF", "x");
    const std::string a = graphicstest::WorkFolder() + "/shader/a.fx";
    const std::string b = graphicstest::WorkFolder() + "/shader/sub/b.NSF";
    // b is an hour newer than a.
    const time_t base = 1700000000;
    // Access and modification time, in that order. They are set after the files are written,
    // because writing would move the modification time again.
    const utimbuf older{base, base};
    const utimbuf newer{base + 3600, base + 3600};
    ASSERT_EQ(::utime(a.c_str(), &older), 0);
    ASSERT_EQ(::utime(b.c_str(), &newer), 0);

    const int64_t timeA = ShaderFileTime("shader/a.fx");
    const int64_t timeB = ShaderFileTime("shader/sub/b.NSF");
    ASSERT_NE(timeA, -1);
    // An hour apart within the same year, whatever the time zone.
    EXPECT_EQ(timeB - timeA, 3600);
    EXPECT_EQ(ShaderFileTime("shader/missing.fx"), -1);

    CShaderSystemImpl shaders;
    ASSERT_TRUE(shaders.Initialize());
    // The larger of the two times wins, here that of b, 3600 seconds after a.
    EXPECT_EQ(shaders.GetNewestShaderFileTime(), timeB);
}
} // namespace
