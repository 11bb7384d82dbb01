/*
 * Lets a developer change colours, post-processing and water values of the running game through
 * three slider dialogs. Show creates the window and makes the dialog the current one of its class,
 * so that the shared dialog procedure can pass messages to its HandleMessage. WM_INITDIALOG loads
 * the live values into the sliders, and WM_NOTIFY reads the sliders back, writes the values and
 * refreshes the texts. Colour and water changes can be taken back with Cancel, which leaves the
 * dialog open. A dialog that closes itself goes through CloseAndNotify, whose callback may delete
 * it.
 */
#include "game/devtools/TuningDialogs.h"

#include "game/data/Conversions.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/PostProcess.h"
#include "game/gui/GUIImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <sstream>

using namespace platform;

namespace
{
// Colour dialog controls.
constexpr int32_t kOk = 1, kCancel = 2;
// Control ids are unique only within one dialog: 1020 is a radio button here and the luminance
// slider in the post-processing dialog, and 1030 is a button there and a text in the water dialog.
constexpr int32_t kAmbient = 1001, kDiffuse = 1002, kSky = 1003, kWater = 1019,
                  kWaterGround = 1020;
constexpr int32_t kRed = 1004, kGreen = 1005, kBlue = 1006;
constexpr int32_t kRedText = 1007, kGreenText = 1008, kBlueText = 1009;
constexpr int32_t kOpenChooser = 1010, kSwatch = 1011;
// The swatch is repainted every 25 ms, about 40 times a second, from the last slider values read.
constexpr uint32_t kTuningSwatchTimer = 0, kTuningSwatchPeriodMs = 25;
// The order has to follow the Target enumeration, because SelectedTarget turns the index found
// here straight into a Target.
constexpr int32_t kTargetIds[CColorDialog::kTargetCount] = {kAmbient, kDiffuse, kSky, kWater,
                                                            kWaterGround};

// Post-processing controls: slider, its value field, range.
struct PostSlider
{
    // The maximum is in slider steps of one hundredth, so 2500 lets the value run from 0 to 25.
    int32_t slider, field, maximum;
    float PostProcessValues::*value;
};
// Ties each slider to its number field and to the member it edits. The ids have to match those
// written out in PostProcessDialogTemplate.
constexpr PostSlider kPostSliders[5] = {
    {1020, 1025, 2500, &PostProcessValues::luminance},
    {1021, 1026, 300, &PostProcessValues::contrast},
    {1022, 1027, 300, &PostProcessValues::brightness},
    {1023, 1028, 500, &PostProcessValues::threshold},
    {1024, 1029, 100, &PostProcessValues::colorOffset},
};
constexpr int32_t kSaveTextures = 1030;

// Water controls and the graphic system's water values.
constexpr int32_t kSpeed = 1022, kRadius = 1023, kTransparency = 1024;
constexpr int32_t kSpeedText = 1030, kRadiusText = 1031, kTransparencyText = 1032;
constexpr uint32_t kWaterTransparency = 0, kWaterSpeed = 1, kWaterRadius = 2;

// The open dialog of each class: the dialog procedure of the class hands its messages there.
template <class Dialog>
Dialog*& Current()
{
    // Each dialog class gets its own pointer, so the three kinds can be open together, but two
    // dialogs of one class would share it.
    static Dialog* current = nullptr;
    return current;
}

template <class Dialog>
intptr_t CurrentDialogProc(DialogWindow& window, uint32_t message, WPARAM wParam, LPARAM)
{
    // The procedure receives a window but no dialog object, hence the lookup. With no current
    // dialog the message is answered with 0, which means not handled.
    Dialog* dialog = Current<Dialog>();
    return dialog ? dialog->HandleMessage(window, message, wParam) : 0;
}

// Makes the dialog its class's current one and creates its window.
template <class Dialog>
std::unique_ptr<DialogWindow> CreateCurrent(Dialog* dialog, const DialogTemplate& dialogTemplate,
                                            HWND owner)
{
    // Set before the window is created, because Win32 sends WM_INITDIALOG during creation and the
    // procedure must already find the dialog.
    Current<Dialog>() = dialog;
    return CreateDialogWindow(dialogTemplate, owner, CurrentDialogProc<Dialog>);
}

// A dying dialog is no longer its class's current one.
template <class Dialog>
void ForgetCurrent(const Dialog* dialog)
{
    // The comparison protects a newer dialog of the same class that has become current in the
    // meantime.
    if (Current<Dialog>() == dialog)
        Current<Dialog>() = nullptr;
}

std::u16string StreamText(double value)
{
    // Default stream formatting gives up to six significant digits without trailing zeros: 1.5
    // becomes "1.5", 2.0 becomes "2", and the single-precision 0.3 still shows as "0.3".
    std::ostringstream out;
    out << value;
    return NarrowToWide(out.str());
}

// A component as a slider position: times 255, truncated, low 8 bits.
int32_t ComponentToSlider(float component)
{
    // 0.5 gives 127 and 1.0 gives 255. Larger components wrap around and are not clamped: 2.0
    // gives 510, of which the low 8 bits are 254. The step through a signed 64-bit integer keeps
    // the conversion of negative components defined.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(component * 255.0f)) &
                                0xFF);
}

// The master light's colour variable, or null (no master light, no such variable).
NiColor* MasterColor(int32_t id, std::shared_ptr<GameObject>& holder)
{
    // The colour belongs to the light, so the caller's holder keeps the light alive while the
    // returned pointer is in use. It must not be reset or refilled before that.
    holder = LIGHTSYSTEM().GetMasterLight();
    return holder ? holder->FindColorVariable(id) : nullptr;
}

// The templates pass -1 as the id of frames and captions that the handlers do not address.
DialogControl TuningControl(int32_t id, ControlKind kind, std::u16string text = {},
                            bool first = false, bool isDefault = false)
{
    return DialogControl{id, kind, std::move(text), first, isDefault};
}
} // namespace

// ---- templates ---------------------------------------------------------------------------------

const DialogTemplate& ColorDialogTemplate()
{
    // Built on the first call and shared afterwards. The id 102 also matters to CDialog::Show,
    // which derives the place on the screen from its distance to 102.
    static const DialogTemplate dialog{
        102,
        u"Color control",
        {TuningControl(-1, ControlKind::Frame, u"Color-Control"),
         TuningControl(-1, ControlKind::Static, u"Red:"),
         TuningControl(-1, ControlKind::Static, u"Green:"),
         TuningControl(-1, ControlKind::Static, u"Blue:"),
         TuningControl(kRed, ControlKind::Trackbar),
         TuningControl(kGreen, ControlKind::Trackbar),
         TuningControl(kBlue, ControlKind::Trackbar),
         TuningControl(kRedText, ControlKind::Static, u"R"),
         TuningControl(kGreenText, ControlKind::Static, u"G"),
         TuningControl(kBlueText, ControlKind::Static, u"B"),
         TuningControl(kSwatch, ControlKind::Static),
         TuningControl(kOpenChooser, ControlKind::PushButton, u"Open Color-Dialog"),
         TuningControl(-1, ControlKind::Frame, u"Color change:"),
         TuningControl(kAmbient, ControlKind::RadioButton, u"Ambient Light", true),
         TuningControl(kDiffuse, ControlKind::RadioButton, u"Diffuse Light"),
         TuningControl(kSky, ControlKind::RadioButton, u"Skydome"),
         TuningControl(kWater, ControlKind::RadioButton, u"Water color"),
         TuningControl(kWaterGround, ControlKind::RadioButton, u"Waterground color"),
         TuningControl(kOk, ControlKind::PushButton, u"OK", true),
         TuningControl(kCancel, ControlKind::PushButton, u"Cancel", true)}};
    return dialog;
}

const DialogTemplate& PostProcessDialogTemplate()
{
    // The label "Helligkeit:" occurs twice: under the brightpass filter it belongs to slider 1020,
    // the luminance, and under the bloom filter to 1022, the brightness.
    static const DialogTemplate dialog{
        103,
        u"Postprocess Optionen",
        {TuningControl(-1, ControlKind::Frame, u"Brightpass filter"),
         TuningControl(-1, ControlKind::Static, u"Helligkeit:"),
         TuningControl(1020, ControlKind::Trackbar), TuningControl(1025, ControlKind::NumberField),
         TuningControl(-1, ControlKind::Static, u"Threshold:"),
         TuningControl(1023, ControlKind::Trackbar), TuningControl(1028, ControlKind::NumberField),
         TuningControl(-1, ControlKind::Static, u"Offset:"),
         TuningControl(1024, ControlKind::Trackbar), TuningControl(1029, ControlKind::NumberField),
         TuningControl(-1, ControlKind::Frame, u"Bloom filter"),
         TuningControl(-1, ControlKind::Static, u"Kontrast:"),
         TuningControl(1021, ControlKind::Trackbar), TuningControl(1026, ControlKind::NumberField),
         TuningControl(-1, ControlKind::Static, u"Helligkeit:"),
         TuningControl(1022, ControlKind::Trackbar), TuningControl(1027, ControlKind::NumberField),
         TuningControl(kSaveTextures, ControlKind::PushButton, u"Save Textures", true)}};
    return dialog;
}

const DialogTemplate& WaterDialogTemplate()
{
    static const DialogTemplate dialog{
        104,
        u"Water-Control",
        {TuningControl(-1, ControlKind::Frame, u"Bump-Map Control"),
         TuningControl(-1, ControlKind::Static, u"Speed:"),
         TuningControl(-1, ControlKind::Static, u"Radius:"),
         TuningControl(kSpeed, ControlKind::Trackbar),
         TuningControl(kRadius, ControlKind::Trackbar),
         TuningControl(kSpeedText, ControlKind::Static, u"Speed"),
         TuningControl(kRadiusText, ControlKind::Static, u"Radius"),
         TuningControl(-1, ControlKind::Frame, u"Transparency"),
         TuningControl(kTransparency, ControlKind::Trackbar),
         TuningControl(1028, ControlKind::NumberField),
         TuningControl(kTransparencyText, ControlKind::Static, u"Transp"),
         TuningControl(kOk, ControlKind::PushButton, u"OK", true, true),
         TuningControl(kCancel, ControlKind::PushButton, u"Cancel", true)}};
    return dialog;
}

// ---- CDialog -----------------------------------------------------------------------------------

CDialog::~CDialog()
{
    // Closing from the destructor does not run the callback. That matters when the callback's
    // owner is the one deleting the dialog, as it would otherwise be called a second time.
    Close();
    m_OnClose = nullptr;
}

bool CDialog::Show(HWND owner, void*, std::function<void()> onClose)
{
    // Showing an open dialog succeeds without change; the new owner and callback are ignored.
    if (m_Window)
        return true;
    m_Owner = owner;
    m_OnClose = std::move(onClose);
    m_Window = Create();
    // On failure the dialog stays without a window, so a later Show tries again.
    if (!m_Window)
        return false;
    // The window appears without taking the activation from the window the player is using.
    m_Window->ShowWithoutActivating();
    if (GUI().IsInitialized())
    {
        // Each kind at a place of its own, down the right of the screen.
        const int32_t index = std::clamp(m_Window->GetTemplate().id - 102, 0, 2);
        // Template 102 lands at (560, 40), 103 at (540, 80) and 104 at (520, 120). A layer that
        // fails to build is dropped, and Show still reports success because the window itself
        // exists.
        auto layer = std::make_unique<DialogLayer>(*m_Window);
        if (layer->Build(static_cast<int16_t>(560 - 20 * index),
                         static_cast<int16_t>(40 + 40 * index)))
            m_Layer = std::move(layer);
    }
    return true;
}

void CDialog::Close()
{
    // The layer was built on the window, so it has to go first. The rest is skipped when no window
    // is open, which makes repeated calls harmless. m_OnClose is left in place because
    // CloseAndNotify reads it after this.
    m_Layer.reset();
    if (!m_Window)
        return;
    m_Window->End(1);
    m_Window.reset();
    m_Owner = nullptr;
}

void CDialog::CloseAndNotify()
{
    Close();
    // The callback may delete this dialog, and m_OnClose with it, so a local copy is run. Nothing
    // after the call may touch a member, and callers have to return at once, as the message
    // handlers do.
    const std::function<void()> onClose = m_OnClose;
    if (onClose)
        onClose();
}

intptr_t CDialog::HandleCloseBox(uint32_t message, WPARAM wParam)
{
    switch (message)
    {
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
        // before comparing: 0xF063 still counts as SC_CLOSE, 0xF060. Other system commands are
        // left unhandled.
        if ((wParam & 0xFFF0) != SC_CLOSE)
            return 0;
        CloseAndNotify();
        return 1;
    // Reported as handled without doing anything; taking down the window is the job of Close.
    case WM_DESTROY:
    case WM_CLOSE:
        return 1;
    default:
        return 0;
    }
}

// ---- colour dialog -----------------------------------------------------------------------------

CColorDialog::~CColorDialog()
{
    // Closed here and not left to the base destructor, so that messages sent while the window goes
    // down still meet a complete CColorDialog. Only then is it removed as the current one.
    Close();
    ForgetCurrent(this);
}

std::unique_ptr<DialogWindow> CColorDialog::Create()
{
    return CreateCurrent(this, ColorDialogTemplate(), m_Owner);
}

CColorDialog::Target CColorDialog::SelectedTarget(const DialogWindow& window) const
{
    // The first checked button decides; with none checked the target is Ambient.
    for (int target = 0; target < kTargetCount; ++target)
        if (window.IsButtonChecked(kTargetIds[target]))
            return Target(target);
    return Ambient;
}

void CColorDialog::SaveColors()
{
    // One holder serves both light colours in turn. Each pointer is used up before the next
    // MasterColor call refills the holder.
    std::shared_ptr<GameObject> light;
    for (const auto& [target, id] : {std::pair{Ambient, AMBIENT}, std::pair{Diffuse, DIFFUSE}})
    {
        const NiColor* color = MasterColor(id, light);
        // Without a master light or colour variable black is stored. RestoreColors looks the
        // variable up again and skips it if it is still missing.
        m_Saved[target][0] = color ? color->r : 0.0f;
        m_Saved[target][1] = color ? color->g : 0.0f;
        m_Saved[target][2] = color ? color->b : 0.0f;
    }
    const NiColorA& sky = EXTERIORAREA().GetSkydomeColor();
    const NiColorA& water = WATERVIEWER().GetWaterColor();
    const NiColorA& ground = GROUNDVIEWER().GetWaterGroundColor();
    for (const auto& [target, color] : {std::pair{Sky, &sky}, std::pair{Water, &water},
                                        std::pair{WaterGround, &ground}})
    {
        // Only red, green and blue are kept; the alpha of these colours is not saved.
        m_Saved[target][0] = color->r;
        m_Saved[target][1] = color->g;
        m_Saved[target][2] = color->b;
    }
}

void CColorDialog::RestoreColors()
{
    std::shared_ptr<GameObject> light;
    // The light colours are written straight into the light's variables, the other three through
    // the setters of their systems. All five targets go back, not just the selected one.
    for (const auto& [target, id] : {std::pair{Ambient, AMBIENT}, std::pair{Diffuse, DIFFUSE}})
        if (NiColor* color = MasterColor(id, light))
            *color = NiColor(m_Saved[target][0], m_Saved[target][1], m_Saved[target][2]);
    const auto rgb = [this](Target target) { return m_Saved[target]; };
    EXTERIORAREA().SetSkydomeColor(rgb(Sky)[0], rgb(Sky)[1], rgb(Sky)[2], 1.0f);
    WATERVIEWER().SetWaterColor(rgb(Water)[0], rgb(Water)[1], rgb(Water)[2]);
    GROUNDVIEWER().SetWaterGroundColor(rgb(WaterGround)[0], rgb(WaterGround)[1],
                                       rgb(WaterGround)[2]);
}

// Moves the selected target's colour in one of two directions: with apply from the sliders to the
// game, without it from the game to the sliders.
void CColorDialog::TransferColor(DialogWindow& window, bool apply)
{
    const Target target = SelectedTarget(window);
    std::shared_ptr<GameObject> light;
    if (apply)
    {
        m_Red = static_cast<uint8_t>(window.GetTrackbarPos(kRed));
        m_Green = static_cast<uint8_t>(window.GetTrackbarPos(kGreen));
        m_Blue = static_cast<uint8_t>(window.GetTrackbarPos(kBlue));
        // Slider steps become components from 0 to 1: 255 gives 1.0 and 51 gives 0.2.
        const float r = m_Red / 255.0f, g = m_Green / 255.0f, b = m_Blue / 255.0f;
        switch (target)
        {
        case Ambient:
        case Diffuse:
            // Without a master light the change has nowhere to go and is dropped. Otherwise the
            // lights are updated right after the variable changes.
            if (NiColor* color = MasterColor(target == Ambient ? AMBIENT : DIFFUSE, light))
            {
                *color = NiColor(r, g, b);
                LIGHTSYSTEM().UpdateLights();
            }
            break;
        case Sky:
            EXTERIORAREA().SetSkydomeColor(r, g, b, 1.0f);
            break;
        case Water:
            WATERVIEWER().SetWaterColor(r, g, b);
            break;
        case WaterGround:
        default:
            GROUNDVIEWER().SetWaterGroundColor(r, g, b);
            break;
        }
        return;
    }
    // Black is what the sliders show when the light or its variable is missing.
    NiColor current(0.0f, 0.0f, 0.0f);
    switch (target)
    {
    case Ambient:
    case Diffuse:
        if (const NiColor* color = MasterColor(target == Ambient ? AMBIENT : DIFFUSE, light))
            current = *color;
        break;
    case Sky:
    {
        const NiColorA& c = EXTERIORAREA().GetSkydomeColor();
        current = NiColor(c.r, c.g, c.b);
        break;
    }
    case Water:
    {
        const NiColorA& c = WATERVIEWER().GetWaterColor();
        current = NiColor(c.r, c.g, c.b);
        break;
    }
    case WaterGround:
    default:
    {
        const NiColorA& c = GROUNDVIEWER().GetWaterGroundColor();
        current = NiColor(c.r, c.g, c.b);
        break;
    }
    }
    window.SetTrackbarPos(kRed, ComponentToSlider(current.r), true);
    window.SetTrackbarPos(kGreen, ComponentToSlider(current.g), true);
    window.SetTrackbarPos(kBlue, ComponentToSlider(current.b), true);
}

void CColorDialog::LoadSliders(DialogWindow& window)
{
    // The notifications the load causes show the values but write nothing back.
    m_Loading = true;
    // With write-back on, a notification after the first slider moved would give the new target a
    // mix of new red and old green and blue. Rounding would also creep in: 0.5 loads as 127 and
    // would be written back as about 0.498.
    TransferColor(window, false);
    // Sent explicitly so that the three stored bytes and their texts match the sliders, whether or
    // not setting a position notifies by itself.
    window.Send(WM_NOTIFY);
    m_Loading = false;
}

intptr_t CColorDialog::HandleMessage(DialogWindow& window, uint32_t message, WPARAM wParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        // The colours are saved before a slider can change any of them, as Cancel and the close
        // box return to this state.
        SaveColors();
        // The two outer ids bound the radio group; Diffuse starts out checked.
        window.CheckRadioButton(kAmbient, kWaterGround, kDiffuse);
        // The range comes before the positions, because a Win32 trackbar starts with 0 to 100 and
        // would hold back higher values.
        for (const int32_t slider : {kRed, kGreen, kBlue})
            window.SetTrackbarRange(slider, 0, 255, true);
        LoadSliders(window);
        window.SetTimer(kTuningSwatchTimer, kTuningSwatchPeriodMs);
        return 1;
    case WM_NOTIFY:
        // The bytes are refreshed even while loading, since the swatch timer paints from them.
        m_Red = static_cast<uint8_t>(window.GetTrackbarPos(kRed));
        m_Green = static_cast<uint8_t>(window.GetTrackbarPos(kGreen));
        m_Blue = static_cast<uint8_t>(window.GetTrackbarPos(kBlue));
        window.SetItemNumber(kRedText, m_Red);
        window.SetItemNumber(kGreenText, m_Green);
        window.SetItemNumber(kBlueText, m_Blue);
        if (!m_Loading)
            TransferColor(window, true);
        return 1;
    case WM_COMMAND:
    {
        // For WM_COMMAND the low word of wParam is the id of the control.
        const int32_t id = LoWord(wParam);
        for (const int32_t target : kTargetIds)
            if (id == target)
            {
                // Choosing another target only loads its colour into the sliders; nothing is
                // written until a slider moves.
                LoadSliders(window);
                return 1;
            }
        if (id == kCancel)
        {
            // Cancel undoes the changes to all five targets and keeps the dialog open, with the
            // sliders back on the restored colour.
            RestoreColors();
            LoadSliders(window);
            return 1;
        }
        if (id == kOk)
        {
            // The colours took effect while the sliders moved, so OK has nothing left to write.
            CloseAndNotify();
            return 1;
        }
        if (id == kOpenChooser || id == kSwatch)
        {
            if (const std::optional<uint32_t> chosen =
                    ChooseColor(m_Owner, m_InitialColor, m_CustomColors))
            {
                // The chosen colour has red in the lowest byte: 0x00804020 gives red 32, green 64
                // and blue 128.
                window.SetTrackbarPos(kRed, int32_t(*chosen & 0xFF), true);
                window.SetTrackbarPos(kGreen, int32_t((*chosen >> 8) & 0xFF), true);
                window.SetTrackbarPos(kBlue, int32_t((*chosen >> 16) & 0xFF), true);
                // This notification applies the chosen colour, since m_Loading is off here. If the
                // chooser returns no colour, sliders and game stay as they were.
                window.Send(WM_NOTIFY);
            }
            return 1;
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
        {
            // The close box discards the changes, whereas OK keeps them. Restoring has to come
            // first, because CloseAndNotify may delete the dialog.
            RestoreColors();
            CloseAndNotify();
            return 1;
        }
        return 0;
    case WM_TIMER:
        // Packed with red in the lowest byte, the same layout the chooser returns: red 255, green
        // 128 and blue 0 make 0x000080FF.
        window.PaintColor(kSwatch, uint32_t(m_Red) | uint32_t(m_Green) << 8 | uint32_t(m_Blue) << 16);
        return 1;
    case WM_DESTROY:
    case WM_CLOSE:
        window.KillTimer(kTuningSwatchTimer);
        return 1;
    default:
        return 0;
    }
}

// ---- post-processing dialog --------------------------------------------------------------------

CPostProcessDialog::~CPostProcessDialog()
{
    Close();
    ForgetCurrent(this);
}

std::unique_ptr<DialogWindow> CPostProcessDialog::Create()
{
    return CreateCurrent(this, PostProcessDialogTemplate(), m_Owner);
}

intptr_t CPostProcessDialog::HandleMessage(DialogWindow& window, uint32_t message, WPARAM wParam)
{
    // A reference to the shared values, so changes count at once. No copy of the opening values is
    // kept, and this dialog therefore offers no way back.
    PostProcessValues& values = GetPostProcessValues();
    switch (message)
    {
    case WM_INITDIALOG:
        for (const PostSlider& s : kPostSliders)
        {
            window.SetTrackbarRange(s.slider, 0, s.maximum, false);
            // Truncated in double: 11.41 (single precision) goes to 1140.
            window.SetTrackbarPos(s.slider, static_cast<int32_t>(double(values.*s.value) * 100.0),
                                  true);
        }
        return 1;
    case WM_NOTIFY:
        for (const PostSlider& s : kPostSliders)
        {
            // One notification writes all five values, whichever slider moved, so each of them
            // ends up in whole hundredths: position 150 gives 1.5.
            values.*s.value = static_cast<float>(window.GetTrackbarPos(s.slider)) / 100.0f;
            window.SetItemText(s.field, StreamText(values.*s.value));
        }
        return 1;
    case WM_COMMAND:
        if (LoWord(wParam) == kSaveTextures)
        {
            // The button only raises a flag in the shared values; no texture is written here.
            values.dumpStages = true;
            return 1;
        }
        // The template has no Cancel button, but 2 is IDCANCEL, which a Win32 dialog sends for
        // Escape. It is reported as handled and changes nothing.
        return LoWord(wParam) == kCancel ? 1 : 0;
    default:
        return HandleCloseBox(message, wParam);
    }
}

// ---- water dialog ------------------------------------------------------------------------------

CWaterDialog::~CWaterDialog()
{
    Close();
    ForgetCurrent(this);
}

std::unique_ptr<DialogWindow> CWaterDialog::Create()
{
    return CreateCurrent(this, WaterDialogTemplate(), m_Owner);
}

void CWaterDialog::LoadSliders(DialogWindow& window)
{
    // Loads the values remembered at opening, not the current ones, which suits both callers: the
    // opening itself and Cancel. The factors have to stay the inverse of those under WM_NOTIFY; a
    // speed of 2.5 goes to position 25 and a transparency of 0.5 to 127.
    window.SetTrackbarPos(kSpeed, static_cast<int32_t>(m_Speed * 10.0f), true);
    window.SetTrackbarPos(kRadius, static_cast<int32_t>(m_Radius * 1000.0f), true);
    window.SetTrackbarPos(kTransparency, static_cast<int32_t>(m_Transparency * 255.0f), true);
}

intptr_t CWaterDialog::HandleMessage(DialogWindow& window, uint32_t message, WPARAM wParam)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    switch (message)
    {
    case WM_INITDIALOG:
        // Read once at opening, so that Cancel can write back the exact values and not the ones
        // rounded to slider steps.
        m_Transparency = graphics.GetWaterEffectValue(kWaterTransparency);
        m_Speed = graphics.GetWaterEffectValue(kWaterSpeed);
        m_Radius = graphics.GetWaterEffectValue(kWaterRadius);
        // In game values the sliders cover a speed from 0 to 10, a radius from 0 to 0.05 and a
        // transparency from 0 to 1.
        window.SetTrackbarRange(kSpeed, 0, 100, false);
        window.SetTrackbarRange(kRadius, 0, 50, false);
        window.SetTrackbarRange(kTransparency, 0, 255, false);
        LoadSliders(window);
        return 1;
    case WM_NOTIFY:
    {
        // All three sliders are read and written on each notification: position 25 gives a speed
        // of 2.5, position 20 a radius of 0.02.
        const float speed = static_cast<float>(window.GetTrackbarPos(kSpeed)) * 0.1f;
        const float radius = static_cast<float>(window.GetTrackbarPos(kRadius)) * 0.001f;
        const int32_t transparency = window.GetTrackbarPos(kTransparency);
        graphics.SetWaterEffectValue(kWaterSpeed, speed);
        graphics.SetWaterEffectValue(kWaterRadius, radius);
        graphics.SetWaterEffectValue(kWaterTransparency, static_cast<float>(transparency) / 255.0f);
        window.SetItemText(kSpeedText, StreamText(speed));
        window.SetItemText(kRadiusText, StreamText(radius));
        // The text shows the slider step from 0 to 255, while the graphic system receives the
        // fraction.
        window.SetItemNumber(kTransparencyText, static_cast<uint32_t>(transparency));
        return 1;
    }
    case WM_COMMAND:
        if (LoWord(wParam) == kOk)
        {
            // The values are already in effect, so OK only closes. The return must follow
            // directly, as the dialog may be gone by then.
            CloseAndNotify();
            return 1;
        }
        if (LoWord(wParam) == kCancel)
        {
            // Puts the opening values back and leaves the dialog open for another try.
            graphics.SetWaterEffectValue(kWaterTransparency, m_Transparency);
            graphics.SetWaterEffectValue(kWaterSpeed, m_Speed);
            graphics.SetWaterEffectValue(kWaterRadius, m_Radius);
            LoadSliders(window);
            return 1;
        }
        return 0;
    default:
        // The close box ends the dialog without restoring, so here it keeps the changes, unlike in
        // the colour dialog.
        return HandleCloseBox(message, wParam);
    }
}
