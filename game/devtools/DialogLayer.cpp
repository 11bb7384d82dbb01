/*
 * Shows a platform dialog window as a layer of the game's GUI. Build turns the template's controls
 * into widgets and files them by control id. A player's action is passed to the window, whose
 * procedure may change its state, and Refresh then copies that state back into the widgets; the
 * window's state is the one that counts. Since an action can end the dialog and destroy this
 * object, the handlers hold a weak pointer to m_Alive and test it before touching the object.
 */
#include "game/devtools/DialogLayer.h"

#include "game/gui/ButtonBase.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "platform/win32/Dialog.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using platform::ControlKind;
using platform::DialogControl;

namespace
{
// The columns must not overlap: labels end at 120, sliders run from 125 to 325 and values begin at
// 335. Push buttons 130 wide at a step of 140 leave a gap of 10.
constexpr int16_t kMargin = 10;
constexpr int16_t kLabelWidth = 110;
constexpr int16_t kTrackbarX = 125;
constexpr uint16_t kTrackbarWidth = 200;
constexpr int16_t kValueX = 335;
constexpr uint16_t kValueWidth = 46;
constexpr int16_t kValueStep = 50;
constexpr int16_t kRowHeight = 22;
constexpr uint16_t kLineHeight = 18;
constexpr uint16_t kButtonWidth = 130;
constexpr int16_t kButtonStep = 140;

// The controls between two frames, by what they become.
struct Section
{
    // The pointers lead into the template's control list and are used just while Build runs.
    std::vector<const DialogControl*> labels, trackbars, values, radios, pushes;
};

// Digits are ASCII, so widening them one by one gives the right characters: "text" and 0 make
// "text0".
std::u16string WidgetName(const char16_t* kind, size_t index)
{
    std::u16string name = kind;
    for (char c : std::to_string(index))
        name += char16_t(c);
    return name;
}

// An addressed static without text shows a colour.
bool IsSwatch(const DialogControl& control)
{
    // An empty text counts as well as a blank one, since the search finds no other character in
    // either.
    return control.kind == ControlKind::Static && control.id != -1 &&
           control.text.find_first_not_of(u' ') == std::u16string::npos;
}

void Place(GUIBase& widget, int16_t x, int16_t y, uint16_t width, uint16_t height)
{
    widget.SetPixelPosition(x, y);
    widget.SetPixelSize(width, height);
}
} // namespace

// Keeps a reference, so the window must outlive this object.
DialogLayer::DialogLayer(platform::DialogWindow& window) : m_Window(window) {}

DialogLayer::~DialogLayer()
{
    // Goes first, so that a handler called while the layers are removed finds the object gone. The
    // paint listener stays registered with the window and is silenced by this too.
    m_Alive.reset();
    if (m_Layer)
        GUI().RemoveLayer(m_Layer);
    if (m_Shade)
        GUI().RemoveLayer(m_Shade);
}

// Like the three lookups below, gives null for an id that has no widget of this kind.
ScrollBar* DialogLayer::GetTrackbar(int32_t id) const
{
    const auto it = m_Trackbars.find(id);
    return it == m_Trackbars.end() ? nullptr : it->second;
}

TextButton* DialogLayer::GetButton(int32_t id) const
{
    const auto it = m_Buttons.find(id);
    return it == m_Buttons.end() ? nullptr : it->second;
}

TextButton* DialogLayer::GetSwatch(int32_t id) const
{
    const auto it = m_Swatches.find(id);
    return it == m_Swatches.end() ? nullptr : it->second;
}

Text* DialogLayer::GetText(int32_t id) const
{
    const auto it = m_Texts.find(id);
    return it == m_Texts.end() ? nullptr : it->second;
}

// Works once per object. Placement runs from top to bottom along the running height "top", one
// section per frame, and the layer gets its final height at the end. After a false return the
// destructor still removes a shade that was already made.
bool DialogLayer::Build(int16_t x, int16_t y, bool modal)
{
    if (m_Layer)
        return false;
    const platform::DialogTemplate& dialog = m_Window.GetTemplate();
    // A negative id becomes 0 before the cast, which would otherwise turn it into a huge number.
    // Template id 105 gives the layer name "dialog105".
    const std::u16string number = WidgetName(u"", static_cast<size_t>(std::max(dialog.id, 0)));
    if (modal)
    {
        m_Shade = GUI().GetLayers().CreateWidget(u"dialogshade" + number, nullptr);
        if (!m_Shade)
            return false;
        uint16_t width = 0, height = 0;
        GUI().GetScreenSize(width, height);
        // The shade covers the screen and takes the mouse, so clicks beside the dialog do not
        // reach what lies below it. The dialog is brought to the front after it and so stays on
        // top.
        m_Shade->SetIgnoreMouse(false);
        m_Shade->SetUseColorBackground(true);
        m_Shade->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.35f);
        Place(*m_Shade, 0, 0, width, height);
        m_Shade->SetVisible(true);
        m_Shade->Update();
        GUI().BringLayerToFront(m_Shade);
    }
    Layer* layer = GUI().GetLayers().CreateWidget(u"dialog" + number, nullptr);
    if (!layer)
        return false;
    m_Layer = layer;
    layer->SetIgnoreMouse(false);
    layer->SetMoveable(true);
    layer->SetUseColorBackground(true);
    layer->SetBackgroundColor(0.12f, 0.14f, 0.12f, 0.92f);
    layer->SetPixelPosition(x, y);
    // The height is provisional; it is known once the controls are placed.
    layer->SetPixelSize(kWidth, 100);
    layer->SetUseCaption(true);
    layer->SetUseCaptionExit(true);
    layer->SetCaptionText(dialog.title);
    layer->BuildCaption();
    const std::weak_ptr<bool> alive = m_Alive;
    layer->AddEventHandler(GUIBase::EventCancel, [this, alive]
    {
        // The close box may end the window and this layer with it: nothing after it.
        if (!alive.expired())
            m_Window.PressCloseBox();
    });

    // Counts widgets of all kinds together, so no two of them in this layer share a name.
    size_t made = 0;
    const auto makeText = [&](const DialogControl& control, int16_t tx, int16_t ty,
                              uint16_t width)
    {
        Text* text = layer->CreateText(WidgetName(u"text", made++));
        Place(*text, tx, ty, width, kLineHeight);
        text->SetSourceText(control.text);
        text->SetTextColor(230, 230, 200, 255);
        // Plain labels are left out, so Refresh does not replace their template text with the
        // window's.
        if (control.id != -1)
            m_Texts[control.id] = text;
        return text;
    };
    const auto makeButton = [&](const DialogControl& control, int16_t bx, int16_t by,
                                uint16_t width)
    {
        TextButton* button = layer->CreateTextButton(WidgetName(u"button", made++));
        Place(*button, bx, by, width, kLineHeight + 2);
        button->SetSourceText(control.text);
        button->SetButtonType(control.kind == ControlKind::RadioButton ? ButtonBase::TypeRadio
                                                                       : ButtonBase::TypePush);
        button->SetUseColorBackground(true);
        button->SetBackgroundColor(0.8f, 0.8f, 0.8f, 1.0f);
        button->SetUseBorder(true);
        const int32_t id = control.id;
        // The id is captured by value, and the check is made twice: the click may end the dialog
        // and destroy this object, after which Refresh must not run.
        button->AddEventHandler(GUIBase::EventLeftClick, [this, alive, id]
        {
            if (alive.expired())
                return;
            m_Window.Click(id);
            if (!alive.expired())
                Refresh();
        });
        if (id != -1)
            m_Buttons[id] = button;
    };

    const auto makeSwatch = [&](const DialogControl& control, int16_t sx, int16_t sy)
    {
        // A button rather than a text, so that a click on the colour reaches the window like one
        // on any other button. It is black until the window has painted.
        TextButton* swatch = layer->CreateTextButton(WidgetName(u"swatch", made++));
        Place(*swatch, sx, sy, kValueWidth, kLineHeight);
        swatch->SetSourceText(u"");
        swatch->SetUseColorBackground(true);
        swatch->SetBackgroundColor(0.0f, 0.0f, 0.0f, 1.0f);
        swatch->SetUseBorder(true);
        const int32_t id = control.id;
        swatch->AddEventHandler(GUIBase::EventLeftClick, [this, alive, id]
        {
            if (alive.expired())
                return;
            m_Window.Click(id);
            if (!alive.expired())
                Refresh();
        });
        m_Swatches[id] = swatch;
    };

    int16_t top = static_cast<int16_t>(layer->GetCaptionHeight() + 6);
    // Places one section and moves "top" below it. With sliders, labels and values share their
    // rows; without them, values come first and the labels follow at full width.
    const auto layOut = [&](const Section& s)
    {
        const size_t rows = s.trackbars.empty() ? 0 : std::max(s.trackbars.size(), s.labels.size());
        for (size_t r = 0; r < rows; ++r)
        {
            const int16_t rowY = static_cast<int16_t>(top + r * kRowHeight);
            // Labels and sliders can differ in number, so each is checked against its own count.
            if (r < s.labels.size())
                makeText(*s.labels[r], kMargin, rowY, kLabelWidth);
            if (r < s.trackbars.size())
            {
                const int32_t id = s.trackbars[r]->id;
                ScrollBar* bar = layer->CreateScrollBar(WidgetName(u"trackbar", made++));
                Place(*bar, kTrackbarX, rowY, kTrackbarWidth, 16);
                bar->SetUseColorBackground(true);
                bar->SetAdjustment(0);
                bar->SetArrowStep(1);
                bar->SetPageStep(10);
                // bar belongs to the layer, so it too may be used just after the check that this
                // object still exists.
                bar->AddEventHandler(GUIBase::EventMoved, [this, alive, id, bar]
                {
                    if (alive.expired())
                        return;
                    m_Window.MoveTrackbar(id, bar->GetThumbPos());
                    if (!alive.expired())
                        Refresh();
                });
                m_Trackbars[id] = bar;
            }
        }
        // The values beside the rows they follow; the ones left over share the last row.
        for (size_t k = 0; k < s.values.size(); ++k)
        {
            // With three rows and four values, values 0 to 2 take rows 0 to 2 at x 335, and value
            // 3 goes to row 2, slot 1, at x 385. That puts the colour chooser's swatch beside the
            // blue number.
            const size_t row = rows == 0 ? k : std::min(k, rows - 1);
            const size_t slot = rows == 0 ? 0 : (k < rows ? 0 : k - rows + 1);
            const auto vx = static_cast<int16_t>(kValueX + slot * kValueStep);
            const auto vy = static_cast<int16_t>(top + row * kRowHeight);
            if (IsSwatch(*s.values[k]))
                makeSwatch(*s.values[k], vx, vy);
            else
                makeText(*s.values[k], vx, vy, kValueWidth);
        }
        size_t lines = std::max(rows, rows == 0 ? s.values.size() : size_t(0));
        if (rows == 0)
            for (const DialogControl* label : s.labels)
                makeText(*label, kMargin, static_cast<int16_t>(top + lines++ * kRowHeight),
                         kWidth - 2 * kMargin);
        top = static_cast<int16_t>(top + lines * kRowHeight);
        for (const DialogControl* radio : s.radios)
        {
            makeButton(*radio, kMargin * 2, top, kTrackbarWidth);
            top = static_cast<int16_t>(top + kRowHeight);
        }
        for (size_t i = 0; i < s.pushes.size(); ++i)
            makeButton(*s.pushes[i], static_cast<int16_t>(kMargin + i * kButtonStep), top,
                       kButtonWidth);
        if (!s.pushes.empty())
            top = static_cast<int16_t>(top + kRowHeight + 6);
    };

    Section section;
    for (const DialogControl& control : dialog.controls)
    {
        switch (control.kind)
        {
        case ControlKind::Frame:
            // A frame closes the section before it. For a frame at the very start that section is
            // empty, which places nothing and leaves "top" as it was.
            layOut(section);
            section = Section();
            makeText(control, kMargin, top, kWidth - 2 * kMargin)->SetTextColor(255, 230, 80, 255);
            top = static_cast<int16_t>(top + kRowHeight);
            break;
        case ControlKind::Static:
            (control.id == -1 ? section.labels : section.values).push_back(&control);
            break;
        case ControlKind::NumberField:
            section.values.push_back(&control);
            break;
        case ControlKind::Trackbar:
            section.trackbars.push_back(&control);
            break;
        case ControlKind::RadioButton:
            section.radios.push_back(&control);
            break;
        case ControlKind::PushButton:
            section.pushes.push_back(&control);
            break;
        }
    }
    // No frame follows the last section, so it is placed here.
    layOut(section);
    layer->SetPixelSize(kWidth, static_cast<uint16_t>(top + 8));
    // A swatch follows every paint, also the timer's, without an action of the player.
    m_Window.SetPaintListener([this, alive](int32_t id)
    {
        if (!alive.expired())
            ShowSwatch(id);
    });
    layer->SetVisible(true);
    // Fills in the window's current state, as the widgets so far hold just the template's texts.
    Refresh();
    GUI().BringLayerToFront(layer);
    return true;
}

void DialogLayer::ShowSwatch(int32_t id, bool draw)
{
    TextButton* swatch = GetSwatch(id);
    const std::optional<uint32_t> color = m_Window.GetPaintedColor(id);
    // Without a colour painted yet, the swatch keeps the one it has.
    if (!swatch || !color)
        return;
    // Red is the lowest byte: 0x000080FF gives red 1.0, green about 0.5 and blue 0.
    swatch->SetBackgroundColor(float(*color & 0xFF) / 255.0f, float((*color >> 8) & 0xFF) / 255.0f,
                               float((*color >> 16) & 0xFF) / 255.0f, 1.0f);
    if (draw)
        swatch->Update();
}

// Copies in one direction, from the window to the widgets. It runs at the end of Build and after
// actions that leave the dialog open.
void DialogLayer::Refresh()
{
    if (!m_Layer)
        return;
    for (const auto& [id, bar] : m_Trackbars)
    {
        int32_t minimum = 0, maximum = 0;
        m_Window.GetTrackbarRange(id, minimum, maximum);
        // The range goes first, so that the position is set against the limits it belongs to.
        bar->SetThumbRange(minimum, maximum);
        bar->SetThumbPos(m_Window.GetTrackbarPos(id));
    }
    for (const auto& [id, text] : m_Texts)
        text->SetSourceText(m_Window.GetItemText(id));
    // The layer's update below draws them after its background.
    for (const auto& [id, swatch] : m_Swatches)
        ShowSwatch(id, false);
    for (const auto& [id, button] : m_Buttons)
        button->SetChecked(m_Window.IsButtonChecked(id));
    m_Layer->Update();
}
