/*
 * A container widget that keeps its children in one registry per widget type, makes and finds them
 * there, and passes hit tests, events, visibility, stacking and updates on to them. Registries
 * gives the list order for each kind of walk. The background picture belongs to no registry and is
 * handled on its own, while the caption bar, its text and its exit button are ordinary children to
 * which the layer also keeps plain pointers, to be cleared before such a child goes. Update builds
 * the caption on demand and skips the children of a hidden layer that has settled.
 */
#include "game/gui/Layer.h"

#include "game/gui/EditBox.h"
#include "game/gui/EditField.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/ListBox.h"
#include "game/gui/LoadSaveDialog.h"
#include "game/gui/Picture.h"
#include "game/gui/PieMenu.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/WidgetChanges.h"
#include "game/gui/WidgetKeys.h"

#include <string>

namespace
{
std::u16string Decimal(size_t value)
{
    std::u16string text;
    for (char c : std::to_string(value))
        text += char16_t(c);
    return text;
}
} // namespace

Layer::Layer(const std::u16string& name, GUIBase* parent) : GUIBase(parent)
{
    SetName(name);
    SetIgnoreMouse(true);
    m_Background = std::make_unique<Picture>(name, this);
    m_Background->SetPixelPosition(0, 0);
    SetPropertySource(u".\\Source\\Layer");
    (void)(AddBool(WidgetKeys::UseCaption, false) && AddWString(WidgetKeys::CaptionText, u"") &&
           AddBool(WidgetKeys::UseCaptionExit, false));
}

Layer::~Layer()
{
    m_CaptionPicture = nullptr;
    m_CaptionTextWidget = nullptr;
    m_ExitButton = nullptr;
}

// This and the other creators leave the work to the registry of the type, with this layer as
// parent. Treat the result as possibly null, as BuildCaption does.
Layer* Layer::CreateChildLayer(const std::u16string& name)
{
    return m_Layers.CreateWidget(name, this);
}
Picture* Layer::CreatePicture(const std::u16string& name)
{
    return m_Pictures.CreateWidget(name, this);
}
GraphicButton* Layer::CreateGraphicButton(const std::u16string& name)
{
    return m_GraphicButtons.CreateWidget(name, this);
}
TextButton* Layer::CreateTextButton(const std::u16string& name)
{
    return m_TextButtons.CreateWidget(name, this);
}
Text* Layer::CreateText(const std::u16string& name)
{
    return m_Texts.CreateWidget(name, this);
}
ScrollBar* Layer::CreateScrollBar(const std::u16string& name)
{
    return m_ScrollBars.CreateWidget(name, this);
}
EditBox* Layer::CreateEditBox(const std::u16string& name)
{
    return m_EditBoxes.CreateWidget(name, this);
}
ListBox* Layer::CreateListBox(const std::u16string& name)
{
    return m_ListBoxes.CreateWidget(name, this);
}
// The finders search this layer's own registry of the type; CollectCellTable counts on a null for
// an unknown name to end its loops.
ListBox* Layer::FindListBox(const std::u16string& name) const
{
    return m_ListBoxes.FindByName(name);
}
PieMenu* Layer::CreatePieMenu(const std::u16string& name)
{
    return m_PieMenus.CreateWidget(name, this);
}
PieMenu* Layer::FindPieMenu(const std::u16string& name) const
{
    return m_PieMenus.FindByName(name);
}
LoadSaveDialog* Layer::CreateLoadSaveDialog(const std::u16string& name)
{
    return m_LoadSaveDialogs.CreateWidget(name, this);
}
LoadSaveDialog* Layer::FindLoadSaveDialog(const std::u16string& name) const
{
    return m_LoadSaveDialogs.FindByName(name);
}
EditField* Layer::CreateEditField(const std::u16string& name)
{
    return m_EditFields.CreateWidget(name, this);
}
EditField* Layer::FindEditField(const std::u16string& name) const
{
    return m_EditFields.FindByName(name);
}
EditBox* Layer::FindEditBox(const std::u16string& name) const
{
    return m_EditBoxes.FindByName(name);
}
ScrollBar* Layer::FindScrollBar(const std::u16string& name) const
{
    return m_ScrollBars.FindByName(name);
}
Layer* Layer::FindChildLayer(const std::u16string& name) const
{
    return m_Layers.FindByName(name);
}
Picture* Layer::FindPicture(const std::u16string& name) const
{
    return m_Pictures.FindByName(name);
}
GraphicButton* Layer::FindGraphicButton(const std::u16string& name) const
{
    return m_GraphicButtons.FindByName(name);
}
TextButton* Layer::FindTextButton(const std::u16string& name) const
{
    return m_TextButtons.FindByName(name);
}
Text* Layer::FindText(const std::u16string& name) const
{
    return m_Texts.FindByName(name);
}

// Each case names the same eleven registries in its own order; a new widget type must be added to
// all four, and to RemoveWidget and DeleteAllChildren. The const_cast lets the const hit test
// share these lists with the walks that change widgets.
std::vector<WidgetList*> Layer::Registries(Walk walk) const
{
    auto* self = const_cast<Layer*>(this);
    switch (walk)
    {
    case Walk::HitTest:
        // The first registry with a hit wins, so child layers come before everything else, and a
        // button is found before a picture or text at the same spot.
        return {&self->m_Layers,
                &self->m_ListBoxes,
                &self->m_EditBoxes,
                &self->m_EditFields,
                &self->m_LoadSaveDialogs,
                &self->m_PieMenus,
                &self->m_ScrollBars,
                &self->m_GraphicButtons,
                &self->m_TextButtons,
                &self->m_Pictures,
                &self->m_Texts};
    case Walk::Update:
        return {&self->m_ListBoxes,      &self->m_EditBoxes,  &self->m_EditFields,
                &self->m_GraphicButtons, &self->m_Layers,     &self->m_LoadSaveDialogs,
                &self->m_Pictures,       &self->m_PieMenus,   &self->m_ScrollBars,
                &self->m_Texts,          &self->m_TextButtons};
    case Walk::BringToFront:
        // Lists brought forward later end up above the earlier ones, which puts the texts on top.
        return {&self->m_Layers,
                &self->m_ListBoxes,
                &self->m_EditBoxes,
                &self->m_EditFields,
                &self->m_LoadSaveDialogs,
                &self->m_Pictures,
                &self->m_GraphicButtons,
                &self->m_TextButtons,
                &self->m_PieMenus,
                &self->m_ScrollBars,
                &self->m_Texts};
    case Walk::Visibility:
    default:
        return {&self->m_Layers,     &self->m_ListBoxes,      &self->m_EditBoxes,
                &self->m_EditFields, &self->m_GraphicButtons, &self->m_LoadSaveDialogs,
                &self->m_Pictures,   &self->m_PieMenus,       &self->m_ScrollBars,
                &self->m_Texts,      &self->m_TextButtons};
    }
}

GUIBase* Layer::HitTestChildren(int16_t x, int16_t y) const
{
    for (const WidgetList* list : Registries(Walk::HitTest))
        if (GUIBase* hit = list->HitTest(x, y))
            return hit;
    // Tried last, so that any child takes precedence. The hit counts for the layer, not for its
    // inner picture.
    if (m_Background && m_Background->IsVisible() && m_Background->IsInside(x, y))
        return const_cast<Layer*>(this);
    return nullptr;
}

void Layer::SetVisibleAll(bool visible)
{
    for (WidgetList* list : Registries(Walk::Visibility))
        list->SetVisibleAll(visible);
}

void Layer::RemoveWidget(GUIBase* widget)
{
    if (!widget)
        return;
    // Cleared before the removal, so that Update does not use a removed widget; BuildCaption makes
    // a new one when the caption is next needed.
    if (widget == m_CaptionPicture)
        m_CaptionPicture = nullptr;
    if (widget == m_CaptionTextWidget)
        m_CaptionTextWidget = nullptr;
    if (widget == m_ExitButton)
        m_ExitButton = nullptr;
    // The first cast that fits decides the registry, so a type derived from another must be tested
    // before its base.
    if (dynamic_cast<EditField*>(widget))
        m_EditFields.Remove(widget);
    else if (dynamic_cast<EditBox*>(widget))
        m_EditBoxes.Remove(widget);
    else if (dynamic_cast<GraphicButton*>(widget))
        m_GraphicButtons.Remove(widget);
    else if (dynamic_cast<ListBox*>(widget))
        m_ListBoxes.Remove(widget);
    else if (dynamic_cast<LoadSaveDialog*>(widget))
        m_LoadSaveDialogs.Remove(widget);
    else if (dynamic_cast<Picture*>(widget))
        m_Pictures.Remove(widget);
    else if (dynamic_cast<PieMenu*>(widget))
        m_PieMenus.Remove(widget);
    else if (dynamic_cast<ScrollBar*>(widget))
        m_ScrollBars.Remove(widget);
    else if (dynamic_cast<TextButton*>(widget))
        m_TextButtons.Remove(widget);
    else if (dynamic_cast<Text*>(widget))
        m_Texts.Remove(widget);
    // A plain child layer stays where it is.
}

void Layer::UncheckRadioButtons()
{
    m_GraphicButtons.UncheckRadioButtons();
    m_TextButtons.UncheckRadioButtons();
}

void Layer::UncheckAllButtons()
{
    m_GraphicButtons.UncheckAll();
    m_TextButtons.UncheckAll();
}

void Layer::DeleteAllChildren()
{
    // Cleared first, because the deletions below include the widgets they point to. The background
    // is in no registry and remains.
    m_CaptionPicture = nullptr;
    m_CaptionTextWidget = nullptr;
    m_ExitButton = nullptr;
    m_Texts.DeleteAll();
    m_TextButtons.DeleteAll();
    m_ScrollBars.DeleteAll();
    m_PieMenus.DeleteAll();
    m_Pictures.DeleteAll();
    m_LoadSaveDialogs.DeleteAll();
    m_ListBoxes.DeleteAll();
    m_GraphicButtons.DeleteAll();
    m_EditFields.DeleteAll();
    m_EditBoxes.DeleteAll();
    m_Layers.DeleteAll();
}

void Layer::Close()
{
    SetVisible(false);
    Update();
}

void Layer::OnMouseLeave()
{
    GUIBase::OnMouseLeave();
    for (WidgetList* list : Registries(Walk::Visibility))
        list->SendLeave();
}

// A release has no position to test, so it goes to every registry and not just to a widget under
// the pointer. The middle and right releases work the same way.
void Layer::OnLeftReleased()
{
    GUIBase::OnLeftReleased();
    for (WidgetList* list : Registries(Walk::Visibility))
        list->SendLeftRelease();
}

void Layer::OnMiddleReleased()
{
    GUIBase::OnMiddleReleased();
    for (WidgetList* list : Registries(Walk::Visibility))
        list->SendMiddleRelease();
}

void Layer::OnRightReleased()
{
    GUIBase::OnRightReleased();
    for (WidgetList* list : Registries(Walk::Visibility))
        list->SendRightRelease();
}

bool Layer::IsTransparentAt(uint16_t& x, uint16_t& y)
{
    return m_Background && m_Background->IsTransparentAt(x, y);
}

bool Layer::GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v)
{
    return m_Background && m_Background->GetTextureCoordinates(x, y, u, v);
}

bool Layer::Update()
{
    bool settledResult = true;
    // Both values are taken before the base update, so that they describe the state before this
    // call does any work.
    const bool settled = WidgetChanges::IsSettled(this, settledResult);
    const uint64_t before = WidgetChanges::Count();
    bool all = GUIBase::Update();
    const bool visible = IsVisibleInHierarchy();
    if (m_Background)
    {
        const bool shown = visible && UsesColorBackground();
        m_Background->SetVisible(shown);
        if (shown)
        {
            uint16_t w, h;
            GetPixelSize(w, h);
            m_Background->SetPixelSize(w, h);
            m_Background->SetUseColorBackground(true);
            // The colour is copied only after a change. This method clears the two marks only
            // here, so it does not itself drop a change made while the background is hidden.
            if (IsBackgroundColorChanged() || IsVisibilityChanged())
            {
                ClearBackgroundColorChanged();
                ClearVisibilityChanged();
                float r, g, b, a;
                GetBackgroundColor(r, g, b, a);
                m_Background->SetBackgroundColor(r, g, b, a);
            }
        }
        // The call stands before the && and so runs even after an earlier failure; the same goes
        // for the registry walk below.
        all = m_Background->Update() && all;
    }
    // Done before the registry walk, so that freshly made caption widgets can be updated in the
    // same pass. BuildCaption makes all three parts whichever flag asked for it, and each is then
    // shown by its own flag; the null tests cover a build that stopped early.
    if ((visible && UsesCaption()) || UsesCaptionExit())
    {
        BuildCaption();
        if (m_CaptionPicture)
            m_CaptionPicture->SetVisible(UsesCaption());
        if (m_CaptionTextWidget)
        {
            m_CaptionTextWidget->SetVisible(UsesCaption());
            m_CaptionTextWidget->SetSourceText(GetCaptionText());
        }
        if (m_ExitButton)
            m_ExitButton->SetVisible(UsesCaptionExit());
    }
    else
    {
        if (m_CaptionPicture)
            m_CaptionPicture->SetVisible(false);
        if (m_CaptionTextWidget)
            m_CaptionTextWidget->SetVisible(false);
        if (m_ExitButton)
            m_ExitButton->SetVisible(false);
    }
    // A hidden layer whose last update changed nothing has nothing to show or hide since:
    // its widgets, all hidden with it, are not walked again until something changes.
    if (!visible && settled)
        return settledResult;
    for (WidgetList* list : Registries(Walk::Update))
        all = list->UpdateAll() && all;
    // Only a hidden layer's walk may be left out; a shown one walks every frame (its widgets
    // return early themselves where they can).
    return visible ? WidgetChanges::FinishUnsettled(this, all)
                   : WidgetChanges::Finish(this, before, all);
}

// Missing parts are created once, then the layout is worked out anew at each call. The font gives
// the bar's height, and the bar's width places the text and the exit button, so the steps must
// keep this order. A part that cannot be made ends the method, and the next call tries again.
void Layer::BuildCaption()
{
    if (!m_CaptionPicture)
    {
        m_CaptionPicture = CreatePicture(u"caption");
        if (!m_CaptionPicture)
            return;
        m_CaptionPicture->SetPixelPosition(0, 0);
        m_CaptionPicture->SetSize(1.0f, 0.05f);
        m_CaptionPicture->SetBackgroundColor(0.0f, 0.0f, 1.0f, 1.0f);
        m_CaptionPicture->SetUseColorBackground(true);
        m_CaptionPicture->SetIgnoreMouse(true);
        m_CaptionPicture->SetVisible(false);
        m_CaptionPicture->Update();
    }
    if (!m_CaptionTextWidget)
    {
        m_CaptionTextWidget = CreateText(u"CaptionText");
        if (!m_CaptionTextWidget)
            return;
        m_CaptionTextWidget->SetPixelPosition(2, 0);
        m_CaptionTextWidget->SetSourceText(GetCaptionText());
        m_CaptionTextWidget->SetTextAlignment(13);
        m_CaptionTextWidget->SetIgnoreMouse(true);
        m_CaptionTextWidget->SetVisible(false);
        m_CaptionTextWidget->Update();
    }
    uint16_t cellWidth, cellHeight;
    std::string face, folder;
    m_CaptionTextWidget->GetFont(cellWidth, cellHeight, face, folder);
    // Four pixels more than a text cell: a cell height of 16 gives a bar of 20.
    m_CaptionHeight = static_cast<uint16_t>(cellHeight + 4);
    uint16_t width, height;
    m_CaptionPicture->GetPixelSize(width, height);
    m_CaptionPicture->SetPixelSize(width, m_CaptionHeight);
    m_CaptionPicture->Update();
    // Two pixels stay free at each side: a bar of 200 gives a text of 196 starting at 2. Below 4
    // the width becomes 0, since a negative value would wrap in the cast.
    m_CaptionTextWidget->SetPixelSize(static_cast<uint16_t>(width >= 4 ? width - 4 : 0),
                                      m_CaptionHeight);
    m_CaptionTextWidget->Update();
    float relativeWidth;
    m_CaptionPicture->GetSize(relativeWidth, m_CaptionRelativeHeight);
    if (!m_ExitButton)
    {
        m_ExitButton = CreateTextButton(u"ExitButton");
        if (!m_ExitButton)
            return;
        // Inside the creation branch, so that each button gets the handler once and not again at
        // every update.
        m_ExitButton->AddEventHandler(EventLeftClick, [this] { OnExitPressed(); });
        m_ExitButton->SetVisible(false);
        m_ExitButton->SetSourceText(u"X");
    }
    // A square at the right end: with width 200 and height 20 it starts at 180 and ends at 200.
    m_ExitButton->SetPixelPosition(static_cast<int16_t>(width - m_CaptionHeight), 0);
    m_ExitButton->SetPixelSize(m_CaptionHeight, m_CaptionHeight);
    m_ExitButton->Update();
}

void Layer::OnExitPressed()
{
    // OnCancel comes first, before the layer is hidden; Close hides without calling it.
    OnCancel();
    SetVisible(false);
    Update();
}

void Layer::BringToFront()
{
    // A child layer moves within its parent's list, a layer without a parent within the GUI's;
    // with a parent of another kind neither list changes.
    if (auto* parent = dynamic_cast<Layer*>(GetParent()))
        parent->GetChildLayers().MoveToFront(this);
    else if (!GetParent())
        GUI().BringLayerToFront(this);
    if (m_Background)
        m_Background->BringToFront();
    for (WidgetList* list : Registries(Walk::BringToFront))
        list->BringAllToFront();
    // These are in the registries already, but are raised again so that the caption lies above the
    // other widgets, its text above the bar and the exit button on top.
    if (m_CaptionPicture)
        m_CaptionPicture->BringToFront();
    if (m_CaptionTextWidget)
        m_CaptionTextWidget->BringToFront();
    if (m_ExitButton)
        m_ExitButton->BringToFront();
}

void Layer::SendToBack()
{
    if (auto* parent = dynamic_cast<Layer*>(GetParent()))
        parent->GetChildLayers().MoveToBack(this);
    else if (!GetParent())
        GUI().GetLayers().MoveToBack(this);
    if (m_Background)
        m_Background->SendToBack();
    for (WidgetList* list : Registries(Walk::BringToFront))
        list->SendAllToBack();
    if (m_CaptionPicture)
        m_CaptionPicture->SendToBack();
    if (m_CaptionTextWidget)
        m_CaptionTextWidget->SendToBack();
    if (m_ExitButton)
        m_ExitButton->SendToBack();
}

// The caption setters only store properties; the next Update builds, shows or hides the widgets to
// match.
void Layer::SetUseCaption(bool use)
{
    SetBool(WidgetKeys::UseCaption, use);
}
bool Layer::UsesCaption() const
{
    return GetBool(WidgetKeys::UseCaption);
}
void Layer::SetUseCaptionExit(bool use)
{
    SetBool(WidgetKeys::UseCaptionExit, use);
}
bool Layer::UsesCaptionExit() const
{
    return GetBool(WidgetKeys::UseCaptionExit);
}
void Layer::SetCaptionText(const std::u16string& text)
{
    SetWString(WidgetKeys::CaptionText, text);
}
const std::u16string& Layer::GetCaptionText() const
{
    return GetWString(WidgetKeys::CaptionText);
}

// Gathers the buttons named base_row_column, column by column: with "cell" and the buttons
// cell_0_0, cell_1_0 and cell_0_1, table[0] gets two and table[1] one. Buttons are appended, so a
// table that is not empty on entry keeps its contents. The pointers do not own the buttons.
void Layer::CollectCellTable(const std::u16string& baseName,
                             std::vector<std::vector<TextButton*>>& table) const
{
    for (size_t column = 0;; ++column)
    {
        bool found = false;
        for (size_t row = 0;; ++row)
        {
            TextButton* button =
                m_TextButtons.FindByName(baseName + u"_" + Decimal(row) + u"_" + Decimal(column));
            // The first missing row ends a column, so buttons after a gap in the numbering are not
            // found.
            if (!button)
                break;
            found = true;
            if (table.size() < row + 1)
                table.resize(row + 1);
            table[row].push_back(button);
        }
        // An empty column ends the search, except column 0, so a table whose columns start at 1 is
        // read as well; its first buttons then have index 0.
        if (!found && column != 0)
            break;
    }
}
