// Reading tree descriptions: what they set, and how damaged ones are refused.
#include "platform/speedtree/CSpeedTreeRT.h"
#include "platform/speedtree/TreeDescription.h"
#include "platform/speedtree/tests/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
using namespace treetest;

// Each expected value is read off a line of kSmallTree, so the two must be changed together.
TEST(TreeDescription, ReadsEveryKeyOfTheSmallTree)
{
    speedtree::TreeDescription d;
    std::string error;
    ASSERT_TRUE(speedtree::ParseTreeDescription(kSmallTree, "small.spt", d, error)) << error;
    EXPECT_FLOAT_EQ(d.size, 8.0f);
    EXPECT_FLOAT_EQ(d.sizeVariance, 2.0f);
    // The trunk is level 0 and each branches line adds one, so a trunk and two branches lines give
    // 3. That is why "leaves 2" below refers to the last entry, the one with angle 40.
    ASSERT_EQ(d.levels.size(), 3u);
    EXPECT_EQ(d.levels[0].segments, 4u);
    EXPECT_EQ(d.levels[0].sides, 6u);
    EXPECT_EQ(d.levels[1].count, 5u);
    EXPECT_FLOAT_EQ(d.levels[2].angle, 40.0f);
    ASSERT_EQ(d.fronds.size(), 1u);
    EXPECT_EQ(d.fronds[0].line, 6);
    ASSERT_EQ(d.leaves.size(), 1u);
    EXPECT_EQ(d.leaves[0].level, 2u);
    EXPECT_EQ(d.leafClusters, 6u);
    EXPECT_EQ(d.branchLods, 3u);
    EXPECT_EQ(d.frondLods, 2u);
    EXPECT_EQ(d.leafLods, 3u);
    EXPECT_EQ(d.billboardImages, 4u);
    // The billboards line holds the image count and then u0 v0 u1 v1, so "4 0 0.5 1 1" puts 0.5 in
    // v0.
    EXPECT_FLOAT_EQ(d.billboardRect.v0, 0.5f);
    ASSERT_EQ(d.leafTextures.size(), 2u);
    EXPECT_EQ(d.leafTextures[1].file, "leaf2.dds");
    EXPECT_FLOAT_EQ(d.leafTextures[1].rect.u0, 0.5f);
    EXPECT_EQ(d.branchTexture, "bark.dds");
    // The material line has 13 numbers; index 12 is the last, which shows that none was dropped or
    // shifted.
    EXPECT_FLOAT_EQ(d.branchMaterial[12], 12.0f);
    // A material not given keeps the default.
    EXPECT_EQ(d.leafMaterial, speedtree::kDefaultMaterial);
}

TEST(TreeDescription, KeysIgnoreLetterCaseAndQuotesKeepBlanks)
{
    // Both lines end in \r\n and the first has a comment after its values, so neither the carriage
    // return nor the text from # on may reach a value.
    const char* text = "SIZE 5 1   # the height\r\nBranchTexture \"my bark.dds\"\r\n";
    speedtree::TreeDescription d;
    std::string error;
    ASSERT_TRUE(speedtree::ParseTreeDescription(text, "t.spt", d, error)) << error;
    EXPECT_FLOAT_EQ(d.size, 5.0f);
    EXPECT_EQ(d.branchTexture, "my bark.dds");
}

// A description that fails, and the text its error must hold.
TEST(TreeDescription, DamagedDescriptionsFailWithTheirLine)
{
    // Each text fails for one reason. Numbers are quoted in the error as written, so 99999999999,
    // too big for 32 bits, must be refused by its range and not wrapped into a valid count.
    const struct
    {
        const char* text;
        // Searched for as a part of the error, so an entry may leave out the file name or the end
        // of the message.
        const char* expected;
    } cases[] = {
        {"size 5 1\nbark 3\n", "t.spt, line 2: unknown key \"bark\""},
        {"size 5x 1\n", "line 1: height \"5x\" is not a number"},
        {"size 5\n", "line 1: \"size\" takes 2 values, not 1"},
        {"size nan 1\n", "line 1: height \"nan\" is not a number"},
        {"\n\nbranches -3 2 4 0.5 0.5 40 0.2\n", "line 3: count -3 is outside 0 to 64"},
        {"branches 99999999999 2 4 0.5 0.5 40 0.2\n", "line 1: count 99999999999 is outside"},
        {"trunk 4 2 0.1 0.5 5\n", "line 1: sides 2 is outside 3 to 32"},
        {"leaves 0 100000 1 0\n", "line 1: count 100000 is outside"},
        {"lods 0 1 1\n", "line 1: branch levels 0 is outside 1 to 8"},
        {"size 5 6\n", "line 1: the variance must stay below the height"},
        {"size 5 1\nsize 6 1\n", "line 2: \"size\" is given twice"},
        {"branchtexture \"bark.dds\n", "line 1: a quote is not closed"},
        {"size 5\x01 1\n", "line 1: the line holds a control character"},
        {"leaftexture a.dds 0 0 1\n", "line 1: \"leaftexture\" takes a file and, optionally"},
        {"size 5 1\nleaves 2 4 0.5 0\n", "line 2: leaves on branch level 2, but the tree has 0"},
        {"branches 1 1 3 1 1 1 0\nbranches 1 1 3 1 1 1 0\nbranches 1 1 3 1 1 1 0\n"
         "branches 1 1 3 1 1 1 0\n",
         "line 4: a tree has at most 3 branch levels"},
        // 64 × 64 branches of 3 segments and 32 sides do not fit 16-bit strips: the line that
        // makes them too many is named.
        {"branches 64 3 32 0.5 0.5 40 0.2\nbranches 64 3 32 0.5 0.5 40 0.2\n",
         "line 2: the tree grows too big for 16-bit strips"},
        {"branches 64 1 3 0.5 0.5 40 0.2\nbranches 64 1 3 0.5 0.5 40 0.2\n"
         "leaves 2 5 0.5 0\n",
         "line 3: the tree grows too big for 16-bit strips"},
        {"# only a comment\n\n", "t.spt: the description holds no tree"},
    };
    for (const auto& c : cases)
    {
        // Both are new for each case, so a message left by an earlier case cannot satisfy the
        // search.
        speedtree::TreeDescription d;
        std::string error;
        EXPECT_FALSE(speedtree::ParseTreeDescription(c.text, "t.spt", d, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(TreeDescription, TheTreeFileIsReadThroughThePathLayerAndFailuresAreReported)
{
    // The library's settings are static and outlive a test, so they are put back before any tree
    // is used.
    ResetLibrary();
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("speedtree_load_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "Cast");
    const std::string file = (folder / "Cast" / "Small.SPT").string();
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs(kSmallTree, out);
    std::fclose(out);

    // Written as the data tree writes it: backslashes, any letter case.
    CSpeedTreeRT tree;
    // Only the part below the temporary folder differs from the disk: "\cast\small.spt" has to
    // find "Cast/Small.SPT".
    const std::string windowsPath = folder.string() + "\\cast\\small.spt";
    ASSERT_TRUE(tree.LoadTree(windowsPath)) << CSpeedTreeRT::GetCurrentError();
    EXPECT_EQ(tree.GetTextures().branch, "bark.dds");
    EXPECT_TRUE(tree.Compute(nullptr, 1, true));

    CSpeedTreeRT missing;
    EXPECT_FALSE(missing.LoadTree(folder.string() + "/cast/none.spt"));
    EXPECT_NE(std::string(CSpeedTreeRT::GetCurrentError()).find("none.spt"), std::string::npos);
    // After a failed load there is no description to work from, so Compute answers false and Clone
    // gives null.
    EXPECT_FALSE(missing.Compute(nullptr, 1, true));
    EXPECT_EQ(missing.Clone(0, 0, 0), nullptr);

    // A damaged file leaves the tree as it was and names the line.
    out = std::fopen(file.c_str(), "wb");
    // Overwrites the file that loaded before, so the same path now fails. The seventh value of the
    // branches line is the start, and "zero" is not a number.
    std::fputs("size 8 2\nbranches 5 3 5 0.5 0.5 50 zero\n", out);
    std::fclose(out);
    EXPECT_FALSE(tree.LoadTree(windowsPath));
    EXPECT_NE(std::string(CSpeedTreeRT::GetCurrentError()).find("line 2: start \"zero\""),
              std::string::npos)
        << CSpeedTreeRT::GetCurrentError();
    // Still the texture of the first load: a failed load must not clear or half replace what the
    // tree held.
    EXPECT_EQ(tree.GetTextures().branch, "bark.dds");
    std::filesystem::remove_all(folder);

    // More than a megabyte is no tree description, whatever it holds.
    const std::string huge = "size 5 1\n" + std::string(1u << 20, '#');
    // The text is 9 + 1048576 = 1048585 bytes, just over the limit, and the error must name the
    // size, not the contents.
    EXPECT_FALSE(tree.LoadTreeFromMemory(huge.data(), huge.size(), "huge.spt"));
    EXPECT_NE(std::string(CSpeedTreeRT::GetCurrentError()).find("huge.spt: the tree file is larger"),
              std::string::npos);
}
} // namespace
