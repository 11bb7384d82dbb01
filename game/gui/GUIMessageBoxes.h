#pragma once
// The GUI's three message boxes (small, middle, big), built from their layouts, and the choice
// among them for a question or notice: once the GUI and the application are up, the big box
// when asked for, else the small box when the text fits it, else the middle box; before that,
// or when the chosen box is not ready, the operating system's box.
#include <cstdint>
#include <memory>
#include <string>

class GUIMessageBox;
class GUIMessageBoxBig;
class GUIMessageBoxMid;

class GUIMessageBoxes
{
public:
    // Builds the three boxes (each stays not ready when its layout or textures are missing).
    GUIMessageBoxes();
    ~GUIMessageBoxes();
    GUIMessageBoxes(const GUIMessageBoxes&) = delete;
    GUIMessageBoxes& operator=(const GUIMessageBoxes&) = delete;

    // The answer flag (OK 1, Ignore 2, Cancel 4, Yes 8, No 16, Retry 32, Abort 64, Next 128),
    // or 0 for a big box shown without waiting. guiUp: the GUI is initialised and the
    // application has finished its start-up.
    int32_t ShowMessageBox(bool guiUp, const std::u16string& caption, const std::u16string& text,
                           int32_t buttons, bool big, bool modal);
    // The same choice over boxes kept elsewhere (null: not there).
    static int32_t ShowMessageBox(bool guiUp, GUIMessageBox* small, GUIMessageBoxMid* middle,
                                  GUIMessageBoxBig* bigBox, const std::u16string& caption,
                                  const std::u16string& text, int32_t buttons, bool big,
                                  bool modal);
    // The operating system's box for a button set, its answer as a flag.
    static int32_t ShowSystemMessageBox(const std::u16string& caption, const std::u16string& text,
                                        int32_t buttons);

    GUIMessageBox& GetSmall() const { return *m_Small; }
    GUIMessageBoxMid& GetMiddle() const { return *m_Middle; }
    GUIMessageBoxBig& GetBig() const { return *m_Big; }
    bool AllReady() const;

private:
    std::unique_ptr<GUIMessageBox> m_Small;
    std::unique_ptr<GUIMessageBoxMid> m_Middle;
    std::unique_ptr<GUIMessageBoxBig> m_Big;
};
