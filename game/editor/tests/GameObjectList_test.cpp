// The level editor's object list: folders in ascending order, rows "name [IID: n]" of the chosen
// folder, the two-second refresh only while visible, picks handed to the game's selection and
// the browser, and the game's selection and deselection checking and clearing rows.
#include "game/editor/LEGameObjectBrowserImpl.h"
#include "game/editor/LEGameObjectListImpl.h"
#include "game/editor/tests/EditorTestSupport.h"
#include "game/gui/Layer.h"
#include "game/gui/ListBox.h"
#include "game/gui/TextButton.h"
#include "game/world/GameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using editortest::Click;

class ObjectList : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(List().Init());
    }

    static LEGameObjectListImpl& List() { return LEGAMEOBJECTLIST(); }

    static void Add(uint32_t id, const char* name, const char* folder)
    {
        auto object = std::make_shared<GameObject>(name, folder, false);
        object->SetId(id);
        ASSERT_TRUE(GAMEOBJECTMANAGER().AddObject(object));
    }
    static std::vector<std::u16string> Texts(ListBox* list)
    {
        std::vector<std::u16string> texts;
        for (uint16_t row = 0; row < list->GetRowCount(); ++row)
            texts.push_back(list->GetTextButtonCell(0, row)->GetSourceText());
        return texts;
    }
    static std::vector<std::u16string> Folders() { return Texts(List().GetFolderList()); }
    static std::vector<std::u16string> Objects() { return Texts(List().GetObjectList()); }
    static TextButton* FolderButton(const std::u16string& folder)
    {
        ListBox* list = List().GetFolderList();
        for (uint16_t row = 0; row < list->GetRowCount(); ++row)
            if (list->GetTextButtonCell(0, row)->GetSourceText() == folder)
                return list->GetTextButtonCell(0, row);
        ADD_FAILURE() << "no folder button";
        return nullptr;
    }
    // The checked rows' texts of a list box.
    static std::vector<std::u16string> CheckedIn(ListBox* list)
    {
        std::vector<std::u16string> checked;
        for (uint16_t row = 0; row < list->GetRowCount(); ++row)
            if (list->GetTextButtonCell(0, row)->IsChecked())
                checked.push_back(list->GetTextButtonCell(0, row)->GetSourceText());
        return checked;
    }
};

TEST_F(ObjectList, InitFindsTheLayoutsListsAndCaptionsTheInnerLayer)
{
    Layer* inner = List().GetLayer();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetName(), u"GameObjectList");
    EXPECT_EQ(inner->GetCaptionText(), u"GameObjectList");
    EXPECT_TRUE(inner->UsesCaptionExit());
    EXPECT_FALSE(List().GetRootLayer()->IsVisible());
    // The lists start below the caption.
    int16_t x = 0, y = 0;
    List().GetFolderList()->GetPixelPosition(x, y);
    EXPECT_GE(y, int16_t(inner->GetCaptionHeight()));
}

TEST_F(ObjectList, ListsFoldersAscendingAndTheChosenFoldersObjectsById)
{
    Add(7, "zebra", "animal");
    Add(3, "zebra", "animal");
    Add(5, "bench", "decoration");
    Add(9, "tulip", "plant");
    Add(11, "gnu", "animal");
    List().Show();
    EXPECT_EQ(Folders(), (std::vector<std::u16string>{u"animal", u"decoration", u"plant"}));
    EXPECT_TRUE(Objects().empty()); // no folder chosen yet

    Click(FolderButton(u"animal"));
    EXPECT_EQ(List().GetSelectedFolder(), u"animal");
    // Two zebras differ only in their ids; the manager's order is the ids'.
    EXPECT_EQ(Objects(), (std::vector<std::u16string>{u"zebra [IID: 3]", u"zebra [IID: 7]",
                                                      u"gnu [IID: 11]"}));
    EXPECT_EQ(List().GetObjectList()->GetTextButtonCell(0, 2)->GetUserData(), 11u);

    // A click leaves exactly that folder checked.
    Click(FolderButton(u"plant"));
    EXPECT_EQ(CheckedIn(List().GetFolderList()), std::vector<std::u16string>{u"plant"});
    EXPECT_EQ(Objects(), std::vector<std::u16string>{u"tulip [IID: 9]"});
}

TEST_F(ObjectList, TheRefreshFollowsTheGameOnlyWhileTheListShows)
{
    Add(1, "zebra", "animal");
    List().Show();
    Click(FolderButton(u"animal"));
    Add(2, "zebra", "animal");
    Add(4, "bench", "decoration");
    AdvanceTimers(1.0);
    EXPECT_EQ(Objects().size(), 1u);
    AdvanceTimers(1.1);
    EXPECT_EQ(Objects(), (std::vector<std::u16string>{u"zebra [IID: 1]", u"zebra [IID: 2]"}));
    EXPECT_EQ(Folders(), (std::vector<std::u16string>{u"animal", u"decoration"}));

    GAMEOBJECTMANAGER().DestroyObject(1);
    AdvanceTimers(2.1);
    EXPECT_EQ(Objects(), std::vector<std::u16string>{u"zebra [IID: 2]"});

    // Hidden: the entries stay as they were.
    List().Hide();
    GAMEOBJECTMANAGER().DestroyObject(2);
    AdvanceTimers(4.2);
    EXPECT_EQ(List().GetEntries().size(), 2u);
    List().Show();
    EXPECT_EQ(List().GetEntries().size(), 1u);
    EXPECT_EQ(Folders(), std::vector<std::u16string>{u"decoration"});
    EXPECT_TRUE(Objects().empty());
}

TEST_F(ObjectList, APickSelectsInTheGameAndOpensTheBrowser)
{
    Add(3, "zebra", "animal");
    Add(8, "gnu", "animal");
    recorder->objects = {3, 8};
    List().Show();
    Click(FolderButton(u"animal"));
    calls.clear();
    Click(List().GetObjectList()->GetTextButtonCell(0, 1));
    // The game's selection without its panels; the list clears its marks and checks the pick.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "EditorListSelectObject(0)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FocusObject(8)"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "EditorListSelectObject(8)"), calls.end());
    EXPECT_EQ(LEGAMEOBJECTBROWSER().GetObjectId(), 8u);
    EXPECT_EQ(List().GetSelectedId(), 8u);
    EXPECT_EQ(CheckedIn(List().GetObjectList()), std::vector<std::u16string>{u"gnu [IID: 8]"});
    // A pick of nothing does nothing.
    calls.clear();
    List().OnObjectPicked(nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ObjectList, TheGamesSelectionSwitchesFolderAndChecksTheRow)
{
    Add(3, "zebra", "animal");
    Add(5, "bench", "decoration");
    Add(6, "chair", "decoration");
    List().Show();
    Click(FolderButton(u"animal"));

    List().SelectObject(6);
    EXPECT_EQ(List().GetSelectedFolder(), u"decoration");
    EXPECT_EQ(Objects(), (std::vector<std::u16string>{u"bench [IID: 5]", u"chair [IID: 6]"}));
    EXPECT_EQ(CheckedIn(List().GetObjectList()), std::vector<std::u16string>{u"chair [IID: 6]"});
    // Chosen from the game, a folder is checked without clearing the others.
    EXPECT_EQ(CheckedIn(List().GetFolderList()),
              (std::vector<std::u16string>{u"animal", u"decoration"}));

    // The game's deselection clears the rows and keeps the folder.
    List().SelectObject(0);
    EXPECT_TRUE(CheckedIn(List().GetObjectList()).empty());
    EXPECT_EQ(List().GetSelectedFolder(), u"decoration");
    EXPECT_EQ(List().GetSelectedId(), 0u);
}
} // namespace
