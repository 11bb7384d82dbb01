/*
 * Keeps a button's state in widget properties and turns the mouse state into one of five looks.
 * Update() runs the widget base first, then UpdateCondition() picks the look from the disabled
 * flag, the button type and, for toggle and radio buttons, the checked flag. A click that counts
 * flips the checked flag in OnLeftReleased(), and the following Update() shows the result. Changes
 * of look and of colour each raise a flag that stays up until a caller clears it.
 */
#include "game/gui/ButtonBase.h"

#include "game/data/LogFiles.h"
#include "game/gui/Layer.h"
#include "game/gui/WidgetKeys.h"

#include <string>

namespace
{
// The order fixes the first index of m_VertexColorIds: 0 red, 1 green, 2 blue, 3 alpha. The setter
// and the four getters rely on it.
const char* const kVertexPrefixes[4] = {"vertex_red_", "vertex_green_", "vertex_blue_",
                                        "vertex_alpha_"};
} // namespace

// The widget base is built by the most derived class.
ButtonBase::ButtonBase() : GUIBase(nullptr)
{
    SetPropertySource(u".\\Source\\ButtonBase");
    // The chain stops at the first property that can't be added, and the constructor then leaves
    // the colour ids at 0.
    if (!(AddBool(WidgetKeys::Checked, false) && AddUChar(WidgetKeys::ButtonType, TypePush) &&
          AddUChar(WidgetKeys::CurrentCondition, Up) &&
          AddBool(WidgetKeys::ButtonDisabled, false) &&
          AddBool(WidgetKeys::ButtonUseVertexColor, false)))
        return;
    // Every look starts as opaque white. The ids are kept so that later colour access needs no key
    // built from prefix and state.
    for (int32_t state = 0; state < WidgetKeys::kStateCount; ++state)
        for (int32_t component = 0; component < 4; ++component)
            if (!AddFloat(WidgetKeys::StateKey(kVertexPrefixes[component], state), 1.0f,
                          m_VertexColorIds[component][state]))
                return;
}

ButtonBase::~ButtonBase() = default;

bool ButtonBase::ValidState(int32_t state)
{
    if (state >= 0 && state < WidgetKeys::kStateCount)
        return true;
    // The digits and the minus sign are ASCII, so each char widens to char16_t unchanged.
    std::u16string number;
    for (char c : std::to_string(state))
        number += char16_t(c);
    LogFiles& log = LOGFILES();
    log.m_File = u".\\Source\\ButtonBase";
    log.m_Line = __LINE__;
    log.WriteConsoleEntry(u"Button state " + number + u" ignored: states are numbered 0 to 4.");
    return false;
}

void ButtonBase::SetChecked(bool checked)
{
    SetBool(WidgetKeys::Checked, checked);
}
bool ButtonBase::IsChecked() const
{
    return GetBool(WidgetKeys::Checked);
}
void ButtonBase::SetDisabled(bool disabled)
{
    SetBool(WidgetKeys::ButtonDisabled, disabled);
}
bool ButtonBase::IsDisabled() const
{
    return GetBool(WidgetKeys::ButtonDisabled);
}
void ButtonBase::SetButtonType(uint8_t type)
{
    SetUChar(WidgetKeys::ButtonType, type);
}
uint8_t ButtonBase::GetButtonType() const
{
    return GetUChar(WidgetKeys::ButtonType);
}
void ButtonBase::SetUseVertexColor(bool use)
{
    SetBool(WidgetKeys::ButtonUseVertexColor, use);
    // Raised even if the value stays the same, unlike the condition flag.
    m_ColorChanged = true;
}
bool ButtonBase::UsesVertexColor() const
{
    return GetBool(WidgetKeys::ButtonUseVertexColor);
}

void ButtonBase::SetCurrentCondition(uint8_t condition)
{
    // UpdateCondition() comes through here on each Update(), so without this test the changed flag
    // would be raised again although the look stayed the same.
    if (condition == GetCurrentCondition())
        return;
    SetUChar(WidgetKeys::CurrentCondition, condition);
    m_ConditionChanged = true;
}

uint8_t ButtonBase::GetCurrentCondition() const
{
    return GetUChar(WidgetKeys::CurrentCondition);
}

void ButtonBase::SetStateVertexColor(int32_t state, float r, float g, float b, float a)
{
    if (!ValidState(state))
        return;
    const float values[4] = {r, g, b, a};
    for (int32_t component = 0; component < 4; ++component)
        SetFloat(m_VertexColorIds[component][state], values[component]);
    m_ColorChanged = true;
}

void ButtonBase::GetStateVertexColor(int32_t state, float& r, float& g, float& b, float& a) const
{
    // Each getter checks the state itself, so a state such as 5 gives four zeros and four console
    // entries.
    r = GetStateRed(state);
    g = GetStateGreen(state);
    b = GetStateBlue(state);
    a = GetStateAlpha(state);
}

float ButtonBase::GetStateRed(int32_t state) const
{
    return ValidState(state) ? GetFloat(m_VertexColorIds[0][state]) : 0.0f;
}
float ButtonBase::GetStateGreen(int32_t state) const
{
    return ValidState(state) ? GetFloat(m_VertexColorIds[1][state]) : 0.0f;
}
float ButtonBase::GetStateBlue(int32_t state) const
{
    return ValidState(state) ? GetFloat(m_VertexColorIds[2][state]) : 0.0f;
}
float ButtonBase::GetStateAlpha(int32_t state) const
{
    return ValidState(state) ? GetFloat(m_VertexColorIds[3][state]) : 0.0f;
}

void ButtonBase::ComputeCondition()
{
    const bool pressed = IsLeftPressed(), over = IsMouseOver();
    SetCurrentCondition(pressed && over ? DownTouched : pressed ? Down : over ? UpTouched : Up);
}

void ButtonBase::ComputeCheckedCondition()
{
    if (!IsChecked())
    {
        ComputeCondition();
        return;
    }
    const bool pressed = IsLeftPressed(), over = IsMouseOver();
    // Up and down swap places against ComputeCondition(): a checked button at rest shows Down, and
    // one pressed under the mouse shows UpTouched, the look it has once the click unchecks it.
    SetCurrentCondition(pressed && over ? UpTouched : pressed ? Up : over ? DownTouched : Down);
}

void ButtonBase::UpdateCondition()
{
    if (IsDisabled())
    {
        SetCurrentCondition(Disabled);
        return;
    }
    switch (GetButtonType())
    {
    case TypePush:
        ComputeCondition();
        break;
    case TypeToggle:
    case TypeRadio:
        ComputeCheckedCondition();
        break;
    default:
        break;
    }
}

void ButtonBase::OnLeftReleased()
{
    if (IsLeftPressed() && (IsMouseOver() || IsDragging()))
    {
        // The layer is cleared before the flip, so a radio button that was already checked goes to
        // false and then back to true. Without a Layer as parent it flips like a toggle button.
        if (GetButtonType() == TypeRadio)
            if (auto* layer = dynamic_cast<Layer*>(GetParent()))
                layer->UncheckRadioButtons();
        SetChecked(!IsChecked());
    }
    // The base call comes last because it fires the click event, and handlers should read the new
    // checked value.
    GUIBase::OnLeftReleased();
}

bool ButtonBase::Update()
{
    const bool base = GUIBase::Update();
    // Runs after the base update and doesn't affect the returned result.
    UpdateCondition();
    return base;
}
