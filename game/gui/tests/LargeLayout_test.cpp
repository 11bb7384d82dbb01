// A layout of thousands of widgets: loading and showing it costs about one step per widget,
// not a walk over every widget shown so far for each new one. (The benchmark times 4096.)
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
const std::string kLayouts = std::string(TAMBER_TEST_DIR) + "/fixtures/layouts";

class LargeLayout : public guitest::WidgetTest
{
};

TEST_F(LargeLayout, GridsOfThousandsOfCellsLoadAndShowWithAboutOneLookUpPerWidget)
{
    textures.Add("tile", "menu", 4, 4);
    const uint64_t start = GraphicObject2D::GetOwnerLookups();
    Layer* root = GUI().LoadLayer("grids.txt", kLayouts);
    ASSERT_NE(root, nullptr);
    root->SetVisible(true);
    root->Update();
    Layer* grid = root->FindChildLayer(u"grid");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetTextButtons().GetCount(), 1024u);
    ASSERT_EQ(grid->GetPictures().GetCount(), 1024u);
    const auto& screen = GraphicObject2D::GetScreenList();
    Picture* first = grid->FindPicture(u"tile_0_0");
    Picture* last = grid->FindPicture(u"tile_31_31");
    ASSERT_TRUE(first && last);
    const auto at = [&screen](const Picture* picture)
    { return std::find(screen.begin(), screen.end(), picture->GetGraphicObject()) - screen.begin(); };
    EXPECT_LT(at(first), ptrdiff_t(screen.size()));
    EXPECT_LT(at(last), ptrdiff_t(screen.size()));
    // Rebuilding the screen list at every show would take about 2048 * 2048 / 2 look-ups.
    EXPECT_LT(GraphicObject2D::GetOwnerLookups() - start, 8u * 2048u);
    GUI().RemoveLayer(root);
    GUI().Update();
    EXPECT_TRUE(GraphicObject2D::GetScreenList().empty());
}
} // namespace
