#pragma once
// The on-screen colour chooser: a small modal dialog of platform/win32 (red, green and blue
// sliders from 0 to 255 with their values, a swatch of the colour, OK and Cancel) shown as a
// modal layer of the game's GUI while the GUI's modal loop keeps the game drawing. Once
// installed, platform::ChooseColor runs it; it returns when the player has chosen (the colour)
// or cancelled (nothing).
#include "platform/win32/Dialog.h"

#include <cstdint>
#include <optional>

class DialogLayer;

namespace devtools
{
enum ColorChooserControl : int32_t
{
    kChooserOk = 1,
    kChooserCancel = 2,
    kChooserRed = 10,
    kChooserGreen = 11,
    kChooserBlue = 12,
    kChooserRedValue = 20,
    kChooserGreenValue = 21,
    kChooserBlueValue = 22,
    kChooserSwatch = 30,
};

const platform::DialogTemplate& ColorChooserTemplate();

// Puts RunColorChooser into platform::ChooseColor, or takes it out again.
void InstallColorChooser();
void RemoveColorChooser();

// Opens the chooser with `initial` (0x00BBGGRR) and waits for OK, Cancel or the close box; the
// chosen colour on OK. Nothing when its layer cannot be made, while another modal box runs,
// or when the program is asked to quit meanwhile. The custom colours are left as they are.
std::optional<uint32_t> RunColorChooser(platform::HWND owner, uint32_t initial,
                                        uint32_t (&custom)[16]);

// The chooser open now and its layer; null when none is open.
platform::DialogWindow* OpenColorChooser();
DialogLayer* OpenColorChooserLayer();
} // namespace devtools
