#pragma once
// An open dialog of platform/win32 drawn as a floating layer of the game's GUI: a moveable
// root layer with a caption bar (the dialog's title; its exit button is the close box) and one
// widget per control of the template, laid out in sections that start at each frame: the
// labels on the left, the trackbars beside them, the number fields and addressed texts on the
// right (a blank addressed static is a swatch: a button showing the colour painted into it,
// repainted whenever the window paints it), the radio buttons one under the other and the
// push buttons in a row below. The mouse
// acts on the dialog window as a user would (a dragged trackbar moves it and notifies, a button
// clicks, the exit button presses the close box); after each action the widgets show the
// window's state again. The window may end inside such an action: nothing of the layer is
// touched after that.
#include <cstdint>
#include <map>
#include <memory>

class GUIBase;
class Layer;
class ScrollBar;
class Text;
class TextButton;

namespace platform
{
class DialogWindow;
} // namespace platform

class DialogLayer
{
public:
    // The layer over the window; nothing is made before Build.
    explicit DialogLayer(platform::DialogWindow& window);
    // Takes the layer out of the GUI.
    ~DialogLayer();
    DialogLayer(const DialogLayer&) = delete;
    DialogLayer& operator=(const DialogLayer&) = delete;

    // Makes the widgets, places the layer at (x, y) of the screen, shows it in front and shows
    // the window's state. A modal layer lies over a shade that covers the screen and takes
    // every click outside it, so that nothing behind can be worked while it is open. False when
    // it was built already or no layer could be made.
    bool Build(int16_t x, int16_t y, bool modal = false);
    // The window's state onto the widgets: trackbar ranges and positions, texts, checks and
    // painted colours.
    void Refresh();
    // The colour last painted into a swatch onto it; the swatch is drawn anew unless its layer's
    // next update does that (a swatch drawn before its layer's background lies under it).
    void ShowSwatch(int32_t id, bool draw = true);

    Layer* GetLayer() const { return m_Layer; }
    // The modal layer's shade, else null.
    Layer* GetShade() const { return m_Shade; }
    ScrollBar* GetTrackbar(int32_t id) const;
    TextButton* GetButton(int32_t id) const;
    TextButton* GetSwatch(int32_t id) const;
    Text* GetText(int32_t id) const;

    static constexpr uint16_t kWidth = 440;

private:
    platform::DialogWindow& m_Window;
    Layer* m_Layer = nullptr;
    Layer* m_Shade = nullptr;
    std::map<int32_t, ScrollBar*> m_Trackbars;
    std::map<int32_t, TextButton*> m_Buttons;
    std::map<int32_t, Text*> m_Texts;
    std::map<int32_t, TextButton*> m_Swatches;
    // Expires with the layer: an action that ended the window checks it before refreshing.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
