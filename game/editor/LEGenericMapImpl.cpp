/*
 * Builds a small parameter panel in code and starts a new map from the one parameter that can be
 * changed. Init makes the layer first, then the label, value and button columns row by row, and
 * ties the widgets' events to the methods here. The size handlers change m_MapSize and
 * RefreshValues writes the numbers back into the first value column, so the members hold the state
 * and the texts only mirror it. OK hides the panel and goes on to OnCreate, which passes the size
 * and two configured cell values to the world. Init must succeed before the panel can be shown,
 * and Shutdown takes the layer out again.
 */
#include "game/editor/LEGenericMapImpl.h"

#include "game/data/ConfigObject.h"
#include "game/devtools/TestImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/world/World.h"

#include <algorithm>
#include <string>

TAMBER_DEFINE_SYSTEM(LEGENERICMAP, LEGenericMapImpl)

namespace
{
// Message-box buttons Yes + No and the answer Yes.
constexpr int32_t kButtonsYesNo = 8 + 16;
constexpr int32_t kAnswerYes = 8;
// Text alignment: left / right, vertically centred.
constexpr uint8_t kLabelAlignment = 13;
constexpr uint8_t kValueAlignment = 14;
// A fraction of the layer's height. The seven rows take 0.7 of it, a figure Init repeats as a
// literal when it places OK and Cancel, so both must change together.
constexpr float kRowHeight = 0.1f;
// The button columns are placed to touch: "+" at 0.65 ends at 0.6875 where "-" begins, and the
// second pair runs from 0.925 over 0.9625 to exactly 1.0. A new width needs new x positions in
// Init.
constexpr float kButtonWidth = 0.0375f;

// The index is the row, and RefreshValues lists its numbers in this same order.
constexpr const char16_t* kLabels[LEGenericMapImpl::kRows] = {
    u"MapSize(NumTilesPerSide)", u"Default Ground", u"Random Height:", u"Min. Heights",
    u"Max. Heights",             u"Random Plants",  u"Random Snow"};
// The row whose buttons change the map size, and the heading without buttons.
constexpr int kSizeRow = 0;
constexpr int kHeadingRow = 2;
// The one row whose second value column shows.
constexpr int kSecondColumnRow = 5;

std::u16string Decimal(int32_t value)
{
    // The text holds only digits and perhaps a minus sign, so widening it character by character
    // gives correct UTF-16.
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

template <class Widget>
void Black(Widget& widget)
{
    widget.SetTextColor(0, 0, 0, 255);
}

void SetShown(GUIBase* widget, bool shown)
{
    widget->SetVisible(shown);
    widget->Update();
}
} // namespace

LEGenericMapImpl::LEGenericMapImpl()
{
    Reset();
}

LEGenericMapImpl::~LEGenericMapImpl() = default;

// Only drops the pointers and restores the defaults; the layer itself stays in the GUI. Shutdown
// therefore removes the layer before it calls this.
void LEGenericMapImpl::Reset()
{
    m_Layer = nullptr;
    m_Labels.fill(nullptr);
    for (int column = 0; column < 2; ++column)
    {
        m_Values[column].fill(nullptr);
        m_Up[column].fill(nullptr);
        m_Down[column].fill(nullptr);
    }
    m_Ok = nullptr;
    m_Cancel = nullptr;
    m_CaptionHeight = 0.0f;
    m_MapSize = 1;
    m_MinHeight = 0;
    m_MaxHeight = 100;
    m_Plants = 50;
    m_Snow = 50;
}

// Fills the column from row 0 downwards and stops at the first text that cannot be made, leaving
// the later entries null. RefreshValues relies on this order. m_Layer and m_CaptionHeight must
// already be set.
bool LEGenericMapImpl::CreateTexts(TextColumn& column, const char16_t* name, float x, float width,
                                   uint8_t alignment)
{
    for (int row = 0; row < kRows; ++row)
    {
        Text* text = m_Layer->CreateText(name);
        if (!text)
            return false;
        text->SetPosition(x, kRowHeight * static_cast<float>(row) + m_CaptionHeight);
        text->SetSize(width, kRowHeight);
        text->SetTextAlignment(alignment);
        Black(*text);
        text->Update();
        column[row] = text;
    }
    return true;
}

bool LEGenericMapImpl::CreateButtons(ButtonColumn& column, const char16_t* name, float x,
                                     const char16_t* label)
{
    for (int row = 0; row < kRows; ++row)
    {
        TextButton* button = m_Layer->CreateTextButton(name);
        if (!button)
            return false;
        button->SetPosition(x, kRowHeight * static_cast<float>(row) + m_CaptionHeight);
        button->SetSize(kButtonWidth, kRowHeight);
        button->SetSourceText(label);
        Black(*button);
        button->Update();
        column[row] = button;
    }
    return true;
}

// Every widget is made through m_Layer, so a failure there ends the work at once. After a later
// failure the widgets made so far stay referenced until Reset or Shutdown.
bool LEGenericMapImpl::Init()
{
    Reset();
    m_Layer = GUI().GetLayers().CreateWidget(u"NewMapLayer", nullptr);
    if (!m_Layer)
        return false;
    m_Layer->AddEventHandler(GUIBase::EventConfirm, [this] { Hide(); });
    m_Layer->AddEventHandler(GUIBase::EventCancel, [this] { Hide(); });
    m_Layer->SetPosition(0.15f, 0.25f);
    m_Layer->SetSize(0.5f, 0.25f);
    m_Layer->SetVisible(true);
    m_Layer->SetUseCaption(true);
    m_Layer->SetUseCaptionExit(true);
    m_Layer->SetCaptionText(u"Generic Map");
    m_Layer->SetUseColorBackground(true);
    m_Layer->Update();
    m_Layer->SetVisible(false);
    m_Layer->Update();
    // The rows start below the caption, so this must be known before the first CreateTexts call.
    // With a caption height of 0.1, row 2 is placed at 0.1 * 2 + 0.1 = 0.3.
    m_CaptionHeight = m_Layer->GetCaptionRelativeHeight();

    if (!CreateTexts(m_Labels, u"NewMapName", 0.005f, 0.445f, kLabelAlignment))
        return false;
    for (int row = 0; row < kRows; ++row)
    {
        m_Labels[row]->SetSourceText(kLabels[row]);
        m_Labels[row]->Update();
    }
    if (!CreateTexts(m_Values[0], u"NewMapParam1", 0.45f, 0.2f, kValueAlignment))
        return false;
    // Possible only now that the whole first value column exists; before that the call would
    // return without writing.
    RefreshValues();

    // The first column's buttons: only the map size's act; the heading has none.
    const auto fixRows = [](ButtonColumn& column)
    {
        for (int row = 0; row < kRows; ++row)
            if (row == kHeadingRow)
                SetShown(column[row], false);
            else if (row != kSizeRow)
            {
                column[row]->SetDisabled(true);
                column[row]->Update();
            }
    };
    if (!CreateButtons(m_Up[0], u"NewMapParam1Up", 0.65f, u"+"))
        return false;
    fixRows(m_Up[0]);
    // The repeat event is bound as well as the press, so holding the button keeps changing the
    // size.
    for (int32_t event : {GUIBase::EventLeftPressed, GUIBase::EventLeftRepeat})
        m_Up[0][kSizeRow]->AddEventHandler(event, [this] { OnSizeUp(); });
    if (!CreateButtons(m_Down[0], u"NewMapParam1Down", 0.6875f, u"-"))
        return false;
    fixRows(m_Down[0]);
    for (int32_t event : {GUIBase::EventLeftPressed, GUIBase::EventLeftRepeat})
        m_Down[0][kSizeRow]->AddEventHandler(event, [this] { OnSizeDown(); });

    // The second column shows only row 5's value, "0", and its "-" (which does nothing).
    if (!CreateTexts(m_Values[1], u"NewMapParam2", 0.725f, 0.2f, kValueAlignment))
        return false;
    for (int row = 0; row < kRows; ++row)
        if (row == kSecondColumnRow)
        {
            m_Values[1][row]->SetSourceText(u"0");
            m_Values[1][row]->Update();
        }
        else
            SetShown(m_Values[1][row], false);
    if (!CreateButtons(m_Up[1], u"NewMapParam2Up", 0.925f, u"+"))
        return false;
    for (TextButton* button : m_Up[1])
        SetShown(button, false);
    if (!CreateButtons(m_Down[1], u"NewMapParam2Down", 0.9625f, u"-"))
        return false;
    for (int row = 0; row < kRows; ++row)
        if (row != kSecondColumnRow)
            SetShown(m_Down[1][row], false);

    // What is left below the caption and the seven rows. With a caption height of 0.1 this is 0.2:
    // the buttons start at 1 - 0.15 = 0.85 and are 0.1 high, which leaves a gap of 0.05 above and
    // below them.
    const float rest = 1.0f - (0.7f + m_CaptionHeight);
    const auto makeButton = [this, rest](const char16_t* name, float x,
                                         const char16_t* label) -> TextButton*
    {
        TextButton* button = m_Layer->CreateTextButton(name);
        if (!button)
            return nullptr;
        button->SetPosition(x, 1.0f - 0.75f * rest);
        button->SetSize(0.3f, 0.5f * rest);
        button->SetSourceText(label);
        Black(*button);
        return button;
    };
    m_Ok = makeButton(u"NewMapOK", 0.1f, u"OK");
    if (!m_Ok)
        return false;
    // The confirm event comes before OnCreate, so the Hide handler bound to it takes the panel
    // away before the question is asked.
    m_Ok->AddEventHandler(GUIBase::EventLeftClick,
                          [this]
                          {
                              m_Layer->FireEvent(GUIBase::EventConfirm);
                              OnCreate();
                          });
    m_Ok->Update();
    m_Cancel = makeButton(u"NewMapCancel", 0.6f, u"Cancel");
    if (!m_Cancel)
        return false;
    m_Cancel->AddEventHandler(GUIBase::EventLeftClick,
                              [this] { m_Layer->FireEvent(GUIBase::EventCancel); });
    m_Cancel->Update();
    m_Layer->Update();
    return true;
}

void LEGenericMapImpl::Show()
{
    if (!m_Layer)
        return;
    m_Layer->SetVisible(true);
    m_Layer->Update();
    m_Layer->BringToFront();
}

void LEGenericMapImpl::Hide()
{
    if (!m_Layer || !m_Layer->IsVisible())
        return;
    m_Layer->SetVisible(false);
    m_Layer->Update();
}

void LEGenericMapImpl::Shutdown()
{
    if (m_Layer)
        GUI().RemoveLayer(m_Layer);
    Reset();
}

void LEGenericMapImpl::RefreshValues()
{
    // CreateTexts fills the column from the top, so a last entry that is set means all rows are.
    // Without the widgets a size change still counts but is not displayed.
    if (!m_Values[0][kRows - 1])
        return;
    // In the order of kLabels. The entry for the heading row is a placeholder that is not written
    // to its text.
    const int32_t values[kRows] = {m_MapSize, 0, 0, m_MinHeight, m_MaxHeight, m_Plants, m_Snow};
    for (int row = 0; row < kRows; ++row)
    {
        if (row != kHeadingRow)
            m_Values[0][row]->SetSourceText(Decimal(values[row]));
        m_Values[0][row]->Update();
    }
}

void LEGenericMapImpl::OnSizeUp()
{
    // Clamped after the step: at size 6 the sum 7 is cut back to 6, so the value column shows the
    // same number again.
    m_MapSize = std::min(m_MapSize + 1, kMaxMapSize);
    RefreshValues();
}

void LEGenericMapImpl::OnSizeDown()
{
    m_MapSize = std::max(m_MapSize - 1, kMinMapSize);
    RefreshValues();
}

void LEGenericMapImpl::OnCreate()
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Error");
    const std::u16string caption = language.GetText(u"Warning");
    const std::u16string question = language.GetText(u"NewMap");
    // Every answer other than Yes leaves the current level and the selection untouched.
    if (GUI().ShowMessageBox(caption, question, kButtonsYesNo, false, 1) != kAnswerYes)
        return;
    // The selection (its arrow and marker) goes with the old level.
    TEST().Deselect(EventData());
    ConfigObject config("world", ".");
    // Filled by both lookups but not read, because the default passed to each call covers a
    // missing entry.
    bool found = false;
    const int32_t cellSize = Config::GetLong(config, "cellsize", found, 200);
    const int32_t cellsPerTileSide = Config::GetLong(config, "numcellspertileside", found, 32);
    // With neither setting present, a chosen size of 3 ends in CreateNewMap(3, 32, 200.0f).
    WORLD().CreateNewMap(m_MapSize, cellsPerTileSide, static_cast<float>(cellSize));
}
