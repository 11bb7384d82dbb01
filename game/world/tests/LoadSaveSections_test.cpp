#include "game/world/LoadSaveImpl.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(LoadSaveSectionsTest, ScopedSectionsLeaveWhatTheyEnteredAndOnlyThat)
{
    LoadSaveImpl& save = XMLDOCUMENT();
    save.ClearFileBuffer();
    save.StartSections(false);
    EXPECT_FALSE(save.IsLoading());
    {
        LoadSaveImpl::ScopedSection outer("outer");
        ASSERT_TRUE(outer.IsOpen());
        {
            LoadSaveImpl::ScopedSection inner("inner");
            ASSERT_TRUE(inner.IsOpen());
            EXPECT_TRUE(save.WriteLong("value", 3));
            EXPECT_EQ(save.GetStackDepth(), 2u);
        }
        // A section that exists already is not created again; the failed guard leaves nothing.
        {
            LoadSaveImpl::ScopedSection again("inner");
            EXPECT_FALSE(again.IsOpen());
        }
        EXPECT_EQ(save.GetStackDepth(), 1u);
        EXPECT_TRUE(save.WriteLong("besideinner", 4));
    }
    EXPECT_EQ(save.GetStackDepth(), 0u);
    EXPECT_TRUE(save.WriteLong("atroot", 5));

    // Reading enters the same elements; a missing one is not entered.
    save.StartSections(true);
    EXPECT_TRUE(save.IsLoading());
    {
        LoadSaveImpl::ScopedSection outer("outer");
        LoadSaveImpl::ScopedSection inner("inner");
        ASSERT_TRUE(outer.IsOpen() && inner.IsOpen());
        LoadSaveImpl::ScopedSection missing("missing");
        EXPECT_FALSE(missing.IsOpen());
        int32_t value = 0;
        EXPECT_TRUE(save.ReadValue("value", value));
        EXPECT_EQ(value, 3);
    }
    int32_t value = 0;
    EXPECT_TRUE(save.ReadValue("atroot", value));
    EXPECT_EQ(value, 5);
    // StartSections goes back to the root from any depth.
    EXPECT_TRUE(save.BeginSection("outer"));
    save.StartSections(true);
    EXPECT_EQ(save.GetStackDepth(), 0u);
    EXPECT_TRUE(save.ReadValue("atroot", value));
    save.ClearFileBuffer();
}
