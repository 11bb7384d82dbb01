/*
 * Holds the stencil settings as plain values behind inline setters and getters, which store and
 * return them without further checks or side effects. The numeric codes of the three enums are
 * also the ones written to files and used to order the name tables in the source file, so existing
 * values must not be renumbered. A new object starts with the stencil switched off.
 */
#pragma once
// Stencil buffer state: enabled, test function, reference, mask, the three actions and which
// faces are drawn. The test codes swap TEST_NEVER and TEST_ALWAYS against the alpha and
// z-buffer properties.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiProperty.h"

class NiStencilProperty : public NiProperty
{
    NiDeclareRTTI NiDeclareStream

        public : enum TestFunction : uint32_t {
            TEST_NEVER = 0,
            TEST_LESS = 1,
            TEST_EQUAL = 2,
            TEST_LESSEQUAL = 3,
            TEST_GREATER = 4,
            TEST_NOTEQUAL = 5,
            TEST_GREATEREQUAL = 6,
            TEST_ALWAYS = 7,
            // Follows the last code and so counts the tests (8). A new test goes directly before
            // it and needs a name in the viewer table.
            TEST_MAX
        };
    enum Action : uint32_t
    {
        ACTION_KEEP = 0,
        ACTION_ZERO = 1,
        ACTION_REPLACE = 2,
        ACTION_INCREMENT = 3,
        ACTION_DECREMENT = 4,
        ACTION_INVERT = 5,
        ACTION_MAX
    };
    // Four codes, 0 to 3, with DRAW_MAX as their count. The default is code 0, not DRAW_BOTH.
    enum DrawMode : uint32_t
    {
        DRAW_CCW_OR_BOTH = 0,
        DRAW_CCW = 1,
        DRAW_CW = 2,
        DRAW_BOTH = 3,
        DRAW_MAX
    };

    NiStencilProperty();

    uint32_t GetType() const override { return STENCIL; }
    static NiStencilProperty* GetDefault();

    // Stores exactly 1 or 0, while GetStencilOn takes a nonzero byte as on.
    void SetStencilOn(bool bOn) { m_ucEnable = bOn ? 1 : 0; }
    bool GetStencilOn() const { return m_ucEnable != 0; }
    void SetStencilFunction(TestFunction eFunction) { m_eTest = eFunction; }
    TestFunction GetStencilFunction() const { return m_eTest; }
    void SetStencilReference(uint32_t uiRef) { m_uiRef = uiRef; }
    uint32_t GetStencilReference() const { return m_uiRef; }
    void SetStencilMask(uint32_t uiMask) { m_uiMask = uiMask; }
    uint32_t GetStencilMask() const { return m_uiMask; }
    void SetStencilFailAction(Action eAction) { m_eFailAction = eAction; }
    Action GetStencilFailAction() const { return m_eFailAction; }
    // This action is for a pixel that passes the stencil test but fails the depth test.
    void SetStencilPassZFailAction(Action eAction) { m_eZFailAction = eAction; }
    Action GetStencilPassZFailAction() const { return m_eZFailAction; }
    void SetStencilPassAction(Action eAction) { m_ePassAction = eAction; }
    Action GetStencilPassAction() const { return m_ePassAction; }
    void SetDrawMode(DrawMode eMode) { m_eDrawMode = eMode; }
    DrawMode GetDrawMode() const { return m_eDrawMode; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiStencilProperty* pkDest, CloningProcess& kCloning);

private:
    uint8_t m_ucEnable = 0;
    TestFunction m_eTest = TEST_GREATER;
    uint32_t m_uiRef = 0;
    // All 32 bits set, so by default the mask removes no bit.
    uint32_t m_uiMask = 0xFFFFFFFFu;
    Action m_eFailAction = ACTION_KEEP;
    Action m_eZFailAction = ACTION_KEEP;
    Action m_ePassAction = ACTION_INCREMENT;
    DrawMode m_eDrawMode = DRAW_CCW_OR_BOTH;
};

typedef NiPointer<NiStencilProperty> NiStencilPropertyPtr;
