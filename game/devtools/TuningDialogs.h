#pragma once
// The developer tuning dialogs the developer keys open and close.
// TODO: the dialogs' windows and their controls (colour, post-processing and water tuning) come
// with the tuning dialogs; until then a dialog only keeps its close callback, which CloseWindow
// runs as the window's close button would.
#include <functional>
#include <utility>

class CDialog
{
public:
    virtual ~CDialog() = default;
    // Opens the window; onClose runs when the user closes it.
    void Show(void* owner, std::function<void()> onClose)
    {
        m_Owner = owner;
        m_OnClose = std::move(onClose);
        m_Shown = true;
    }
    bool IsShown() const { return m_Shown; }
    // The window's close button.
    void CloseWindow()
    {
        // The callback destroys this dialog: it runs from a copy.
        const std::function<void()> onClose = m_OnClose;
        if (onClose)
            onClose();
    }

private:
    void* m_Owner = nullptr;
    std::function<void()> m_OnClose;
    bool m_Shown = false;
};

class CColorDialog : public CDialog
{
};
class CPostProcessDialog : public CDialog
{
};
class CWaterDialog : public CDialog
{
};
