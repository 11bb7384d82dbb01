/*
 * Checks the table of property key names against the symbol table, and the default properties that
 * new widgets hold under those names. The first two tests need no screen and look only at ids and
 * composed key strings. The defaults test creates widgets on a root layer and reads their
 * properties by key name through a small helper, so a renamed key, a changed kind and a changed
 * default all show up as failures.
 */
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/WidgetKeys.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "game/world/GameObject.h"
#include "game/world/SymbolTable.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

// Reads the ids without calling Register first, so they must already have been filled in by static
// initialisation. Several keys may share one text and then have to share one id.
TEST(WidgetKeys, FixedKeysAreInternedBeforeMainWithSharedIdsForSharedNames)
{
    SymbolTable& symbols = SYMBOLTABLE();
    std::set<std::string> distinct;
    for (const WidgetKeys::FixedKey& key : WidgetKeys::kFixedKeys)
    {
        distinct.insert(key.text);
        ASSERT_GE(*key.id, 0) << key.text;
        EXPECT_EQ(symbols.FindId(key.text), *key.id) << key.text;
    }
    // 79 entries with 76 different texts leave three repeats, which are the three pairs compared
    // below. A new key changes the first number, and the second one too unless its text is already
    // in use.
    EXPECT_EQ(WidgetKeys::kFixedKeyCount, 79);
    EXPECT_EQ(distinct.size(), 76u);
    EXPECT_EQ(WidgetKeys::PictureFolder, WidgetKeys::FontFolder);
    EXPECT_EQ(WidgetKeys::ButtonDisabled, WidgetKeys::ScrollDisabled);
    EXPECT_EQ(WidgetKeys::ButtonUseVertexColor, WidgetKeys::ScrollUseVertexColor);
    EXPECT_EQ(std::string(WidgetKeys::kFixedKeys[0].text), "name");
    // Index 78 is the last of the 79 entries, so together with index 0 this pins both ends of the
    // table.
    EXPECT_EQ(std::string(WidgetKeys::kFixedKeys[78].text), "scrollbarvert");

    // Registering again changes nothing.
    const int32_t count = symbols.GetCount();
    // Copied before the second registration, because Register may write the ids again and the old
    // value is needed for the comparison.
    const int32_t posx = WidgetKeys::PosX;
    WidgetKeys::Register();
    EXPECT_EQ(symbols.GetCount(), count);
    EXPECT_EQ(WidgetKeys::PosX, posx);
}

TEST(WidgetKeys, BuiltKeysFollowTheStateAndPartTables)
{
    // A state key is the prefix followed by the state's name, and a part key puts the part's name
    // and an underscore in between: part 3 and state 1 give thumb_uptouched. The indices are
    // positions in the name tables, so reordering a table changes the keys.
    EXPECT_EQ(WidgetKeys::StateKey("vertex_red_", 1), "vertex_red_uptouched");
    EXPECT_EQ(WidgetKeys::StateKey("filename_", 1), "filename_uptouched");
    EXPECT_EQ(WidgetKeys::PartStateKey("filename_", 3, 1), "filename_thumb_uptouched");
    EXPECT_EQ(WidgetKeys::PartHintKey(0), "hinttext_left");
    EXPECT_EQ(std::u16string(WidgetKeys::kPartNamesWide[2]), u"right");
    EXPECT_EQ(std::string(WidgetKeys::kStateNames[4]), "disabled");
}

namespace
{
class WidgetDefaults : public guitest::WidgetTest
{
};

// The property kind and value a widget holds under a key name.
template <VariableKind K> VariableValue<K> Value(GUIBase& widget, const char* key)
{
    bool found = false;
    // The name is turned into its id and looked up among the properties of kind K only. A missing
    // key is recorded as a failure but does not stop the test, which goes on with whatever Find
    // returned.
    const auto& value = widget.GetProperties().Find<K>(SYMBOLTABLE().FindId(key), found);
    EXPECT_TRUE(found) << key;
    return value;
}
} // namespace

TEST_F(WidgetDefaults, EveryWidgetStartsWithTheTablesDefaults)
{
    Layer* root = RootLayer();
    Picture* picture = root->CreatePicture(u"p");
    TextButton* button = root->CreateTextButton(u"b");
    GraphicButton* graphic = root->CreateGraphicButton(u"g");
    // The casts give the list a single element type, since the four pointers have different
    // classes.
    for (GUIBase* widget : {static_cast<GUIBase*>(picture), static_cast<GUIBase*>(button),
                            static_cast<GUIBase*>(graphic), static_cast<GUIBase*>(root)})
    {
        EXPECT_TRUE(widget->IsConstructed());
        EXPECT_TRUE(widget->IsVisible());
        EXPECT_FLOAT_EQ(Value<VariableKind::Float>(*widget, "back_red"), 192.0f / 255.0f);
        EXPECT_FLOAT_EQ(Value<VariableKind::Float>(*widget, "back_alpha"), 1.0f);
        EXPECT_FALSE(Value<VariableKind::Bool>(*widget, "moveable"));
        EXPECT_EQ(Value<VariableKind::WString>(*widget, "hinttext"), u"");
    }
    EXPECT_EQ(picture->GetName(), u"p");
    int16_t x, y;
    picture->GetPixelPosition(x, y);
    EXPECT_EQ(x, 0);
    uint16_t w, h;
    picture->GetPixelSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_FLOAT_EQ(Value<VariableKind::Float>(*picture, "texturescaley"), 1.0f);
    EXPECT_EQ(Value<VariableKind::String>(*picture, "folder"), "");

    // Text: yellow "Arial" in ".", 15 x 15 cell; the button's colours and border.
    uint8_t r, g, b, a;
    button->GetTextColor(r, g, b, a);
    // The channels are compared as int so that a mismatch prints as numbers.
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{255, 255, 0, 255}));
    button->GetHighlightColor(r, g, b, a);
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{255, 0, 0, 255}));
    button->GetSelectColor(r, g, b, a);
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{0, 0, 0, 255}));
    button->GetDisabledColor(r, g, b, a);
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{64, 64, 64, 255}));
    EXPECT_EQ(button->GetFontName(), "Arial");
    EXPECT_EQ(button->GetFontFolder(), ".");
    // The qualified call picks the base class version, which here yields the text cell and not the
    // size of a picture.
    button->GUIBase::GetTextureSize(w, h);
    EXPECT_EQ(w, 15);
    EXPECT_EQ(h, 15);
    EXPECT_TRUE(button->GetUseBorder());
    EXPECT_TRUE(button->UsesColorBackground());
    EXPECT_TRUE(button->IsAppearanceChanged());
    EXPECT_TRUE(button->IsTextChanged());
    // The label inside a button has a different default alignment from a free-standing text, which
    // is checked further down with 5.
    EXPECT_EQ(button->GetTextPart()->GetTextAlignment(), 15);
    EXPECT_EQ(Value<VariableKind::UChar>(*button, "buttontype"), 0);
    EXPECT_FLOAT_EQ(Value<VariableKind::Float>(*button, "vertex_alpha_disabled"), 1.0f);

    Text* text = root->CreateText(u"t");
    EXPECT_EQ(text->GetTextAlignment(), 5);
    EXPECT_EQ(text->GetTextFormatting(), 22);

    // A graphic button carries 5 x 6 state keys besides the 20 vertex colours.
    EXPECT_EQ(Value<VariableKind::String>(*graphic, "filename_downtouched"), "");
    EXPECT_FLOAT_EQ(Value<VariableKind::Float>(*graphic, "texturescalex_up"), 1.0f);
    // An exact total of 74, so a property added to or dropped from graphic buttons fails here even
    // if no other check names it.
    EXPECT_EQ(graphic->GetProperties().GetVariableIndex().size(), 19u + 5u + 20u + 30u);

    EXPECT_FALSE(Value<VariableKind::Bool>(*root, "usecaption"));
    EXPECT_EQ(Value<VariableKind::WString>(*root, "captiontext"), u"");
    EXPECT_TRUE(root->IgnoresMouse());
}
