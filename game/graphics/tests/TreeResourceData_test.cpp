// The sample tree of the data tree (data/cast/plant) loads as a tree resource through the tree
// library and joins the plant system; a damaged description is refused with the library's
// reason.
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/environment/CSpeedTreeWrapper.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"

#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

namespace
{
// The plant system outlives this test, so its tree count is compared with the count taken before
// the load, not with zero. The release at the end must bring it back to that number.
TEST(TreeResourceData, TheSampleTreeLoadsThroughTheTreeLibrary)
{
    GraphicDataImpl data;
    data.AddRootFolder(std::string(TAMBER_SOURCE_DIR) + "/data/cast");
    ASSERT_TRUE(data.Initialize());
    GraphicDataEntry* entry = data.FindEntry("linden", "plant");
    ASSERT_NE(entry, nullptr);
    const size_t trees = PLANTSYSTEM().GetTreeCount();
    ASSERT_TRUE(data.LoadResource("linden", "plant"));
    CSpeedTreeWrapper* wrapper = entry->GetTree();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_TRUE(PLANTSYSTEM().HasTree(wrapper));

    const CSpeedTreeRT* tree = wrapper->GetSpeedTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(wrapper->GetBranchTextureFileName(), "linden_bark.dds");
    EXPECT_EQ(tree->GetNumBranchLodLevels(), 3u);
    EXPECT_EQ(tree->GetNumFrondLodLevels(), 3u);
    EXPECT_EQ(tree->GetNumLeafLodLevels(), 3u);
    float box[6];
    // The box holds the low corner in elements 0 to 2 and the high corner in 3 to 5, so box[5] -
    // box[2] is the height.
    tree->GetBoundingBox(box);
    // About 9.5 m in world units (centimetres), with its crown's leaves.
    EXPECT_GT(box[5] - box[2], 800.0f);
    EXPECT_LT(box[5] - box[2], 1300.0f);
    CSpeedTreeRT::Geometry geometry;
    // The three zeros ask for level 0 of branches, fronds and leaves, which is why the leaf count
    // below is compared with GetLeafCount(0).
    tree->GetGeometry(geometry, CSpeedTreeRT::GEOMETRY_ALL, 0, 0, 0);
    EXPECT_GT(geometry.branches.vertexCount, 100u);
    EXPECT_EQ(geometry.branches.stripCount, 1u);
    EXPECT_GT(geometry.fronds.vertexCount, 0u);
    EXPECT_EQ(wrapper->GetLeafCount(0), geometry.leaves[0].leafCount);
    EXPECT_GT(wrapper->GetLeafCount(0), wrapper->GetLeafCount(2));

    EXPECT_TRUE(data.ReleaseResource("linden", "plant"));
    // The entry itself survives the release and can be loaded again; only its tree is gone.
    EXPECT_EQ(entry->GetTree(), nullptr);
    EXPECT_EQ(PLANTSYSTEM().GetTreeCount(), trees);
}

TEST(TreeResourceData, ADamagedDescriptionIsRefusedWithItsLineInTheBox)
{
    // Files left by an earlier run would be registered too, so the folder is emptied first.
    graphicstest::RemoveTree("cast");
    graphicstest::WriteFile("cast/plants/bad.spt", "size 5 1\nbark 3\n");
    GraphicDataImpl data;
    data.AddRootFolder("cast");
    ASSERT_TRUE(data.Initialize());
    // The list of shown boxes is shared, and the count of 1 below holds only if it starts empty.
    platform::ClearShownMessageBoxes();
    const size_t trees = PLANTSYSTEM().GetTreeCount();
    EXPECT_FALSE(data.LoadResource("bad", "plants"));
    EXPECT_EQ(data.FindEntry("bad", "plants")->GetTree(), nullptr);
    EXPECT_EQ(PLANTSYSTEM().GetTreeCount(), trees);
    ASSERT_EQ(platform::ShownMessageBoxes().size(), 1u);
    const std::string& box = platform::ShownMessageBoxes().front();
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(box.rfind("SpeedTreeRT Error: ", 0), 0u) << box;
    EXPECT_NE(box.find("bad.spt, line 2: unknown key \"bark\""), std::string::npos) << box;
    // This ends the use of the reference "box", which points into the list being cleared.
    platform::ClearShownMessageBoxes();
    graphicstest::RemoveTree("cast");
}
} // namespace
