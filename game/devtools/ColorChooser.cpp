/*
 * Lets the player pick a colour in a dialog that is drawn as a layer of the GUI. RunColorChooser
 * creates the dialog window, lays a DialogLayer over it and stays in the GUI's modal loop until
 * the window procedure ends it. The three sliders hold the state: number fields, swatch and result
 * are derived from their positions through SliderColor. The window and the layer live on
 * RunColorChooser's stack frame, and the two globals point at them just while the loop runs.
 */
#include "game/devtools/ColorChooser.h"

#include "game/devtools/DialogLayer.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIMessageBoxBase.h"

#include <memory>
#include <string>

using namespace platform;

namespace devtools
{
namespace
{
// Neither pointer owns anything. A non-null g_Open also keeps a second chooser from starting.
DialogWindow* g_Open = nullptr;
DialogLayer* g_OpenLayer = nullptr;

constexpr uint32_t kSwatchTimer = 0;
constexpr uint32_t kSwatchPeriodMs = 25;
// Both arrays run in the order red, green, blue. The index also gives the colour's byte, as the
// shift by 8 * i at start-up relies on it.
constexpr int32_t kSliders[3] = {kChooserRed, kChooserGreen, kChooserBlue};
constexpr int32_t kValues[3] = {kChooserRedValue, kChooserGreenValue, kChooserBlueValue};

// Packs red into the lowest byte: red 255, green 128, blue 0 give 0x000080FF. Nothing is masked,
// so the positions must stay within the 0 to 255 set at start-up.
uint32_t SliderColor(const DialogWindow& window)
{
    return uint32_t(window.GetTrackbarPos(kChooserRed)) |
           uint32_t(window.GetTrackbarPos(kChooserGreen)) << 8 |
           uint32_t(window.GetTrackbarPos(kChooserBlue)) << 16;
}

void ShowColor(DialogWindow& window)
{
    for (size_t i = 0; i < 3; ++i)
        window.SetItemNumber(kValues[i], uint32_t(window.GetTrackbarPos(kSliders[i])));
    window.PaintColor(kChooserSwatch, SliderColor(window));
}

// An id of -1 is for controls that are not addressed later; DialogLayer treats such a static as a
// plain label.
DialogControl Control(int32_t id, ControlKind kind, const char16_t* text = u"")
{
    DialogControl control;
    control.id = id;
    control.kind = kind;
    control.text = text;
    return control;
}
} // namespace

const DialogTemplate& ColorChooserTemplate()
{
    // Built once on the first call and kept until the program ends, so references to it stay
    // valid.
    static const DialogTemplate chooser = []
    {
        DialogTemplate t;
        t.id = 105;
        t.title = u"Colour";
        // DialogLayer pairs labels, sliders and values by their order within their kind, so the
        // order here decides which belong together. The swatch's text must stay blank, since that
        // is how the layer recognises it.
        t.controls = {
            Control(-1, ControlKind::Frame, u"Colour"),
            Control(-1, ControlKind::Static, u"Red"),
            Control(-1, ControlKind::Static, u"Green"),
            Control(-1, ControlKind::Static, u"Blue"),
            Control(kChooserRed, ControlKind::Trackbar),
            Control(kChooserGreen, ControlKind::Trackbar),
            Control(kChooserBlue, ControlKind::Trackbar),
            Control(kChooserRedValue, ControlKind::NumberField),
            Control(kChooserGreenValue, ControlKind::NumberField),
            Control(kChooserBlueValue, ControlKind::NumberField),
            Control(kChooserSwatch, ControlKind::Static, u"      "),
            Control(kChooserOk, ControlKind::PushButton, u"OK"),
            Control(kChooserCancel, ControlKind::PushButton, u"Cancel"),
        };
        // Index 11 is the OK button; a control inserted before it moves that index.
        t.controls[11].isDefault = true;
        return t;
    }();
    return chooser;
}

std::optional<uint32_t> RunColorChooser(HWND owner, uint32_t initial, uint32_t (&)[16])
{
    GUIImpl& gui = GUI();
    if (g_Open || GUIMessageBoxBase::IsModalRunning())
        return std::nullopt;
    // The procedure writes to this through a reference. It stays empty unless OK is pressed, so
    // Cancel and the close box need no handling of their own.
    std::optional<uint32_t> chosen;
    const auto procedure = [&chosen, initial](DialogWindow& window, uint32_t message,
                                              WPARAM wParam, LPARAM) -> intptr_t
    {
        switch (message)
        {
        case WM_INITDIALOG:
            for (size_t i = 0; i < 3; ++i)
            {
                window.SetTrackbarRange(kSliders[i], 0, 255, true);
                // Takes one byte per slider: 0x00336699 sets red to 153, green to 102 and blue to
                // 51.
                window.SetTrackbarPos(kSliders[i], int32_t((initial >> (8 * i)) & 0xFF), true);
            }
            ShowColor(window);
            // The swatch is painted again on a timer, as the colour dialog's is.
            window.SetTimer(kSwatchTimer, kSwatchPeriodMs);
            return 1;
        case WM_TIMER:
            window.PaintColor(kChooserSwatch, SliderColor(window));
            return 1;
        case WM_NOTIFY:
            ShowColor(window);
            return 1;
        case WM_COMMAND:
        {
            // The low word of wParam is the control's id; the high word carries a notification
            // code.
            const auto id = static_cast<int32_t>(wParam & 0xFFFF);
            if (id != kChooserOk && id != kChooserCancel)
                return 0;
            // Read before End, while the sliders are still in use.
            if (id == kChooserOk)
                chosen = SliderColor(window);
            window.End(id == kChooserOk ? 1 : 0);
            GUIMessageBoxBase::EndModal();
            return 1;
        }
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of a system command itself, so they are masked off
            // before comparing.
            if ((wParam & 0xFFF0) != SC_CLOSE)
                return 0;
            window.End(0);
            GUIMessageBoxBase::EndModal();
            return 1;
        default:
            return 0;
        }
    };
    std::unique_ptr<DialogWindow> window =
        CreateDialogWindow(ColorChooserTemplate(), owner, procedure);
    if (!window)
        return std::nullopt;
    window->ShowWithoutActivating();
    // Declared after the window and therefore destroyed before it, which the layer's reference to
    // the window requires.
    DialogLayer layer(*window);
    uint16_t width = 0, height = 0;
    gui.GetScreenSize(width, height);
    // Centred across the screen with its top a third of the way down. If this fails, the layer's
    // destructor removes what was already made.
    if (!layer.Build(static_cast<int16_t>((width - DialogLayer::kWidth) / 2),
                     static_cast<int16_t>(height / 3), true))
        return std::nullopt;
    g_Open = window.get();
    g_OpenLayer = &layer;
    // The player answers through the layer; a quit request ends the loop without an answer.
    const bool quit = GUIMessageBoxBase::RunModalLoop(nullptr);
    // Cleared before either object is destroyed, so no caller can get a dangling pointer.
    g_Open = nullptr;
    g_OpenLayer = nullptr;
    if (quit)
        return std::nullopt;
    return chosen;
}

void InstallColorChooser()
{
    SetColorChooser(RunColorChooser);
}

void RemoveColorChooser()
{
    SetColorChooser(nullptr);
}

DialogWindow* OpenColorChooser()
{
    return g_Open;
}

DialogLayer* OpenColorChooserLayer()
{
    return g_OpenLayer;
}
} // namespace devtools
