/*
 * Owns one message box of each size and picks the one that shows a given message. The big box is
 * used only on request; otherwise the small one is tried first and the middle one takes texts that
 * overflow it. When the GUI is not up or the chosen box is not ready, the operating system's box
 * asks instead.
 */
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
    return ShowMessageBox(guiUp, m_Small.get(), m_Middle.get(), m_Big.get(), caption, text, buttons,
                          big, modal);
}

// The box pointers may be null; a null box is treated like one that is not ready.
int32_t GUIMessageBoxes::ShowMessageBox(bool guiUp, GUIMessageBox* small, GUIMessageBoxMid* middle,
                                        GUIMessageBoxBig* bigBox, const std::u16string& caption,
                                        const std::u16string& text, int32_t buttons, bool big,
                                        bool modal)
{
    if (guiUp)
    {
        if (big)
        {
            if (bigBox && bigBox->IsReady())
            {
                // big is true here, so the big box is put in single-button mode before Show lays
                // it out.
                bigBox->SetSingleButtonMode(big);
                // The result is passed on as it is: 0 for a non-modal box, or while another modal
                // box runs, does not lead to the system box.
                return bigBox->Show(caption, text, buttons, modal);
            }
        }
        else if (small && small->IsReady() && !small->TextOverflows(text))
            return small->ShowModal(caption, text, buttons);
        else if (middle && middle->IsReady())
            return middle->ShowModal(caption, text, buttons);
    }
    // A big request whose box is not ready also ends here, without trying the middle box. This
    // path does not use modal.
    return ShowSystemMessageBox(caption, text, buttons);
}
