#pragma once
// What makes a widget a button: five looks chosen from the mouse state (up, up and touched,
// down, down and touched, disabled), a checked flag that push (type 0), toggle (1) and radio
// (2) buttons use differently, a disabled flag and a vertex colour per look. A click on a radio
// button first unchecks the checked radio buttons of its layer; every click flips "checked".
#include "game/gui/GUIBase.h"

class ButtonBase : public virtual GUIBase
{
public:
    enum Condition : uint8_t
    {
        Up = 0,
        UpTouched = 1,
        Down = 2,
        DownTouched = 3,
        Disabled = 4,
    };
    static constexpr uint8_t TypePush = 0, TypeToggle = 1, TypeRadio = 2;

    ButtonBase();
    ~ButtonBase() override;

    // The button release: for a click that counts, radio buttons uncheck their layer's radio
    // buttons, "checked" flips, then the click event fires.
    void OnLeftReleased() override;
    // The widget base's update, then the state from the mouse.
    bool Update() override;

    void SetChecked(bool checked);
    bool IsChecked() const;
    void SetDisabled(bool disabled);
    bool IsDisabled() const;
    void SetButtonType(uint8_t type);
    uint8_t GetButtonType() const;
    void SetUseVertexColor(bool use);
    bool UsesVertexColor() const;
    void SetCurrentCondition(uint8_t condition);
    uint8_t GetCurrentCondition() const;
    // States outside 0 to 4 are ignored with a console entry (getters give 0).
    void SetStateVertexColor(int32_t state, float r, float g, float b, float a);
    void GetStateVertexColor(int32_t state, float& r, float& g, float& b, float& a) const;
    float GetStateRed(int32_t state) const;
    float GetStateGreen(int32_t state) const;
    float GetStateBlue(int32_t state) const;
    float GetStateAlpha(int32_t state) const;

    bool IsConditionChanged() const { return m_ConditionChanged; }
    void ClearConditionChanged() { m_ConditionChanged = false; }
    bool IsColorChanged() const { return m_ColorChanged; }
    void ClearColorChanged() { m_ColorChanged = false; }
    void SetColorChanged() { m_ColorChanged = true; }

    // disabled -> 4; push buttons by the mouse; toggle and radio buttons by the mouse with the
    // pressed test inverted while checked; other types keep their state.
    void UpdateCondition();
    void ComputeCondition();
    void ComputeCheckedCondition();

    // Whether the state is one of the five; logs the others.
    static bool ValidState(int32_t state);

protected:
    // The ids of the per-state vertex colours: [component][state].
    int32_t m_VertexColorIds[4][5] = {};

private:
    bool m_ConditionChanged = true;
    bool m_ColorChanged = true;
};
