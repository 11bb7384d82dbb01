#include "game/gui/GUIMessageBoxes.h"

#include "game/gui/GUIMessageBox.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/GUIMessageBoxMid.h"
#include "game/shell/Application.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

GUIMessageBoxes::GUIMessageBoxes()
    : m_Small(std::make_unique<GUIMessageBox>()), m_Middle(std::make_unique<GUIMessageBoxMid>()),
      m_Big(std::make_unique<GUIMessageBoxBig>())
{
}

GUIMessageBoxes::~GUIMessageBoxes() = default;

bool GUIMessageBoxes::AllReady() const
{
    return m_Small->IsReady() && m_Middle->IsReady() && m_Big->IsReady();
}

int32_t GUIMessageBoxes::ShowSystemMessageBox(const std::u16string& caption,
                                              const std::u16string& text, int32_t buttons)
{
    return GUIMessageBoxBase::SystemMessageBox(caption, text, buttons);
}

int32_t GUIMessageBoxes::ShowMessageBox(bool guiUp, const std::u16string& caption,
                                        const std::u16string& text, int32_t buttons, bool big,
                                        bool modal)
{
    if (guiUp)
    {
        if (big)
        {
            if (m_Big->IsReady())
            {
                m_Big->SetSingleButtonMode(big);
                return m_Big->Show(caption, text, buttons, modal);
            }
        }
        else if (m_Small->IsReady() && !m_Small->TextOverflows(text))
            return m_Small->ShowModal(caption, text, buttons);
        else if (m_Middle->IsReady())
            return m_Middle->ShowModal(caption, text, buttons);
    }
    return ShowSystemMessageBox(caption, text, buttons);
}
