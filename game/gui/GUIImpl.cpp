/*
 * Ties the parts of the GUI together: it owns the layers, the consoles, the input router, the tool
 * tip and the three message boxes, and passes most calls straight to them. Initialize reads the
 * font settings first because the consoles and the tool tip use them. Update then runs once per
 * frame, deleting queued widgets before anything else and updating the layers last. Widgets and
 * text objects that die report through ForgetWidget and ForgetTextObject, which reach the running
 * GUI by file-level pointers, so no queue or target keeps a dead object. Shutdown undoes
 * Initialize and leaves the object ready for another one.
 */
#include "game/gui/GUIImpl.h"

#include "game/gui/GUIBase.h"
#include "game/gui/GUIConsoles.h"
#include "game/gui/GUIInputRouter.h"
#include "game/gui/GUIMessageBox.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/GUIMessageBoxMid.h"
#include "game/gui/GUIMessageBoxes.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutLoader.h"
#include "game/gui/TextObject2D.h"
#include "game/gui/ToolTip.h"

#include "engine/main/NiRenderer.h"
#include "game/data/IniDocument.h"
#include "game/data/LogFiles.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/gui/WidgetChanges.h"
#include "game/shell/Application.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/Stopwatch.h"
#include "game/shell/TimerImpl.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cmath>
#include <utility>

TAMBER_DEFINE_SYSTEM(GUI, GUIImpl)

namespace
{
// The text objects queued for a redraw, reachable from a text object's destructor.
std::vector<TextObject2D*>* g_TextRedraws = nullptr;
// Set by the first GUIImpl constructed and cleared by that same one; a second instance alongside
// it does not take over.
GUIImpl* g_Live = nullptr;
} // namespace

GUIImpl::GUIImpl()
    : m_Consoles(std::make_unique<GUIConsoles>(*this)),
      m_Router(std::make_unique<GUIInputRouter>(*this))
{
    if (!g_TextRedraws)
        g_TextRedraws = &m_TextRedraws;
    if (!g_Live)
        g_Live = this;
}

GUIImpl* GUIImpl::GetLive()
{
    return g_Live;
}

GUIImpl::~GUIImpl()
{
    // Shutdown runs while both pointers are still set, because widgets and texts deleted by it may
    // need to take themselves out of the queue and the tool tip.
    Shutdown();
    if (g_TextRedraws == &m_TextRedraws)
        g_TextRedraws = nullptr;
    if (g_Live == this)
        g_Live = nullptr;
}

void GUIImpl::ReadSettings()
{
    // These values stay in force when the file is missing, or for a key that is missing or empty.
    // The fallback height is used as it stands, without scaling.
    m_DefaultFont = "Verdana";
    m_FontHeight = 14;
    IniDocument ini("init\\gui.ini", false, false);
    if (!ini.IsLoaded())
        return;
    if (ini.FindKey("DefaultFont") && !ini.GetValue(0).empty())
        m_DefaultFont = ini.GetValue(0);
    if (ini.FindKey("DefaultFontHeight") && !ini.GetValue(0).empty())
    {
        uint16_t width, height;
        GetScreenSize(width, height);
        // The smaller ratio wins, so text fits on both axes. With a reference of 1600 x 1200 and a
        // screen of 1280 x 960 the scale is 0.8; a height of 14 becomes 11.2 and is rounded to 11.
        const float scale = std::min(float(width) / float(m_Reference[0]),
                                     float(height) / float(m_Reference[1]));
        const uint16_t value = LayoutLoader::ParseUShort(WidenString(ini.GetValue(0)));
        const float scaled = std::floor(scale * float(value) + 0.5f);
        // Converting a float outside the range of the target type is undefined, hence the clamp
        // before the cast.
        m_FontHeight = static_cast<uint16_t>(std::clamp(scaled, 0.0f, 65535.0f));
    }
}

bool GUIImpl::Initialize()
{
    if (m_Initialized)
        return true; // once; Shutdown makes it possible again
    // The order matters: the font name and height must be known before the consoles create their
    // texts and the tool tip is constructed.
    ReadSettings();
    Stopwatch watch(true);
    watch.Restart();
    m_Router->RegisterHandlers();
    m_Consoles->Create();
    CreateToolTipAndBoxes();
    // The timer repeats the hover search at the resting pointer, so a widget that appears or moves
    // under a still mouse is noticed too. The callback holds this object, so Shutdown has to
    // remove the timer.
    if (m_HoverTimer == 0)
        m_HoverTimer = TIMER().AddTimer(
            0.1f, [this](float, float, float) { RefreshHover(); }, true);
    m_Initialized = true;
    LogFiles& log = LOGFILES();
    log.m_File = u".\\Source\\GUI";
    log.m_Line = __LINE__;
    // The lap is multiplied by 1000 to give milliseconds: 0.25 is logged as 250.
    shell::WriteProfileFormatted(false, u"GUI init in # ms", watch.Lap() * 1000.0f);
    return true;
}

void GUIImpl::CreateToolTipAndBoxes()
{
    // A box whose layout or textures are missing stays not ready and is never shown.
    if (!m_ToolTip)
    {
        m_ToolTip = new ToolTip(m_DefaultFont);
        // Tool tips may have been disabled before the tip existed; the remembered setting is
        // applied now.
        m_ToolTip->SetSuppressed(m_ToolTipsDisabled);
    }
    if (!m_SmallBox)
        m_SmallBox = new GUIMessageBox();
    if (!m_MiddleBox)
        m_MiddleBox = new GUIMessageBoxMid();
    if (!m_BigBox)
        m_BigBox = new GUIMessageBoxBig();
}

void GUIImpl::DeleteToolTipAndBoxes()
{
    // Each field is cleared before its object goes, so nothing reaches a half-deleted box.
    delete std::exchange(m_BigBox, nullptr);
    delete std::exchange(m_MiddleBox, nullptr);
    delete std::exchange(m_SmallBox, nullptr);
    delete std::exchange(m_ToolTip, nullptr);
}

void GUIImpl::Update()
{
    // Widgets queued since the last frame go first, so the steps below do not work on them.
    DeleteQueuedWidgets();
    m_Consoles->Update();
    // With nothing under the pointer the tip loses its target before it is drawn.
    if (m_ToolTip && !GetHoverWidget())
        m_ToolTip->SetTarget(nullptr);
    // The profile layer is raised second and so ends up above the console.
    if (Layer* layer = m_Consoles->GetConsoleLayer())
        layer->BringToFront();
    if (Layer* layer = m_Consoles->GetProfileLayer())
        layer->BringToFront();
    if (m_ToolTip)
    {
        // The tip is laid out again only once its delay has run out; it is drawn last.
        int16_t x, y;
        GetMousePosition(x, y);
        m_ToolTip->SetPointerPosition(x, y);
        m_ToolTip->Draw();
    }
    // Drawing a text may queue another; those wait for the next frame.
    std::vector<TextObject2D*> redraws;
    // Swapping leaves the member queue empty before the loop starts, so texts queued during
    // drawing collect there without disturbing the iteration.
    redraws.swap(m_TextRedraws);
    for (TextObject2D* text : redraws)
        text->Redraw();
    // Widgets that return early from their update do so only while nothing changed: a new
    // screen size (every relative size and the scaling follow it) and drawn texts count too.
    static uint16_t s_updatedScreen[2] = {0, 0};
    uint16_t width, height;
    GetScreenSize(width, height);
    // The stored size starts at 0 x 0, so the first frame with a real screen counts as a change.
    if (!redraws.empty() || width != s_updatedScreen[0] || height != s_updatedScreen[1])
        WidgetChanges::Note();
    s_updatedScreen[0] = width;
    s_updatedScreen[1] = height;
    // The layers come last, after the note above, so a new size or a redrawn text takes effect in
    // this same frame.
    m_Layers.UpdateAll();
}

void GUIImpl::Shutdown()
{
    if (m_HoverTimer != 0)
    {
        TIMER().RemoveTimer(m_HoverTimer);
        m_HoverTimer = 0;
    }
    // Input is cut off before any widget is deleted, so no handler can reach a widget halfway
    // through the teardown.
    m_Router->UnregisterHandlers();
    m_Router->Reset();
    DeleteToolTipAndBoxes();
    m_Consoles->Remove();
    DeleteQueuedWidgets();
    m_Layers.DeleteAll();
    // A second pass is needed because deleting the layers may have queued further widgets.
    DeleteQueuedWidgets();
    m_TextRedraws.clear();
    m_Initialized = false;
}

// ---- screen ----------------------------------------------------------------------------------

void GUIImpl::GetScreenSize(uint16_t& width, uint16_t& height) const
{
    width = height = 0;
    if (const NiRenderer* renderer = NiRenderer::GetRenderer())
    {
        // The limit is applied before narrowing; a width of 70000 would otherwise wrap to 4464.
        // Without a renderer both values stay 0.
        width = static_cast<uint16_t>(std::min<uint32_t>(renderer->GetBufferWidth(), 0xFFFF));
        height = static_cast<uint16_t>(std::min<uint32_t>(renderer->GetBufferHeight(), 0xFFFF));
    }
}

void GUIImpl::SetReferenceResolution(uint16_t width, uint16_t height)
{
    // Scaled widgets depend on the reference size, so they must not skip their next update.
    WidgetChanges::Note();
    m_Reference[0] = width;
    m_Reference[1] = height;
}

void GUIImpl::GetReferenceResolution(uint16_t& width, uint16_t& height) const
{
    width = m_Reference[0];
    height = m_Reference[1];
}

bool GUIImpl::NeedsScaling() const
{
    uint16_t width, height;
    GetScreenSize(width, height);
    // A difference on either axis is enough, even if the proportions are the same.
    return m_AutoScale && (width != m_Reference[0] || height != m_Reference[1]);
}

// ---- layers ----------------------------------------------------------------------------------

Layer* GUIImpl::LoadLayer(const std::string& fileName, const std::string& folder)
{
    return LayoutLoader(*this).Load(fileName, folder);
}

void GUIImpl::RemoveLayer(Layer* layer)
{
    m_Layers.Remove(layer);
}

void GUIImpl::BringLayerToFront(Layer* layer)
{
    m_Layers.MoveToFront(layer);
}

void GUIImpl::DeleteAllLayers(GUIAdmin<Layer>& layers)
{
    layers.DeleteAll();
}

bool GUIImpl::UpdateLayers(GUIAdmin<Layer>& layers)
{
    return layers.UpdateAll();
}

// ---- deferred deletion -----------------------------------------------------------------------

void GUIImpl::DeleteLater(GUIBase* widget)
{
    // A widget is queued once however often it is passed in; a second entry would delete it twice.
    // Null is ignored.
    if (widget &&
        std::find(m_DeleteQueue.begin(), m_DeleteQueue.end(), widget) == m_DeleteQueue.end())
        m_DeleteQueue.push_back(widget);
}

void GUIImpl::DeleteQueuedWidgets()
{
    // A destructor may queue more widgets; they are deleted in the same pass.
    while (!m_DeleteQueue.empty())
    {
        GUIBase* widget = m_DeleteQueue.front();
        m_DeleteQueue.erase(m_DeleteQueue.begin());
        // The router and the objectives are told while the widget is still whole. It has already
        // left the queue, so widgets queued by its destructor are simply picked up by the next
        // turn of the loop.
        m_Router->ForgetInside(widget);
        GAMEOBJECTIVES().OnWidgetDeleted(widget);
        delete widget;
    }
}

// ---- input routing ---------------------------------------------------------------------------

void GUIImpl::GetMousePosition(int16_t& x, int16_t& y) const
{
    m_Router->GetMousePosition(x, y);
}

void GUIImpl::SetMousePosition(int16_t x, int16_t y)
{
    m_Router->SetMousePosition(x, y);
}

void GUIImpl::SetHoverWidget(GUIBase* widget)
{
    m_Router->SetHoverWidget(widget);
}

GUIBase* GUIImpl::GetHoverWidget() const
{
    return m_Router->GetHoverWidget();
}

void GUIImpl::ForgetWidget(const GUIBase* widget)
{
    GUIInputRouter::Forget(widget);
    // The tip would otherwise keep a pointer to the dead widget and use it in a later frame.
    if (g_Live && g_Live->m_ToolTip && g_Live->m_ToolTip->GetTarget() == widget)
        g_Live->m_ToolTip->SetTarget(nullptr);
}

void GUIImpl::UpdateHover(int16_t x, int16_t y)
{
    m_Router->UpdateHover(x, y);
}

void GUIImpl::RefreshHover()
{
    int16_t x, y;
    GetMousePosition(x, y);
    m_Router->UpdateHover(x, y);
}

bool GUIImpl::IsGameKeyDown(int32_t key) const
{
    return m_Router->IsGameKeyDown(key);
}

bool GUIImpl::SendKeyToEditBox(char16_t code, bool isKeyCode)
{
    return m_Router->SendKeyToEditBox(code, isKeyCode);
}

// ---- consoles --------------------------------------------------------------------------------

void GUIImpl::ConsolePrint(std::u16string_view text)
{
    m_Consoles->Print(text);
}

void GUIImpl::SetProfileText(const std::u16string& text)
{
    m_Consoles->SetProfileText(text);
}

void GUIImpl::SetConsoleVisible(bool visible)
{
    m_Consoles->SetConsoleVisible(visible);
}

void GUIImpl::SetProfileConsoleVisible(bool visible)
{
    m_Consoles->SetProfileConsoleVisible(visible);
}

bool GUIImpl::IsConsoleVisible() const
{
    return m_Consoles->IsConsoleVisible();
}

bool GUIImpl::IsProfileConsoleVisible() const
{
    return m_Consoles->IsProfileConsoleVisible();
}

// ---- tool tip --------------------------------------------------------------------------------

void GUIImpl::SetToolTipsDisabled(bool disabled)
{
    m_ToolTipsDisabled = disabled;
    if (m_ToolTip)
        m_ToolTip->SetSuppressed(disabled);
    // Dropping the hover widget also makes the next Update clear the tip's target.
    if (disabled)
        m_Router->SetHoverWidget(nullptr);
}

bool GUIImpl::AreToolTipsDisabled() const
{
    // The tip's own state decides once it exists; the stored flag answers before that and after
    // Shutdown.
    return m_ToolTip ? m_ToolTip->IsSuppressed() : m_ToolTipsDisabled;
}

void GUIImpl::SetToolTipDelay(float seconds)
{
    if (m_ToolTip)
        m_ToolTip->SetDelay(seconds);
}

float GUIImpl::GetToolTipDelay() const
{
    return m_ToolTip ? m_ToolTip->GetDelay() : 0.0f;
}

// ---- text redraws ----------------------------------------------------------------------------

void GUIImpl::QueueTextRedraw(TextObject2D* textObject)
{
    // Several changes to one text within a frame lead to one redraw, since it is queued a single
    // time.
    if (textObject &&
        std::find(m_TextRedraws.begin(), m_TextRedraws.end(), textObject) == m_TextRedraws.end())
        m_TextRedraws.push_back(textObject);
}

void GUIImpl::ForgetTextObject(const TextObject2D* textObject)
{
    // Removes the object from the waiting queue, so that a later frame does not redraw a deleted
    // text.
    if (g_TextRedraws)
        std::erase(*g_TextRedraws, textObject);
}

// ---- helpers ---------------------------------------------------------------------------------

bool IsApplicationInitialized()
{
    return shell::StartupFinished();
}

void SnapToPixels(float& x, float& y, uint16_t width, uint16_t height)
{
    auto snap = [](float value, uint16_t extent) {
        // Without an extent there is no pixel grid, and the value is returned as it came rather
        // than divided by zero.
        if (extent == 0)
            return value;
        // Adding a half and truncating picks the nearest pixel for positive values: 0.3333 of 800
        // is 266.64, becomes 267 and returns as 0.33375. Negative values lean toward zero: -1.6
        // pixels becomes -1.
        const float pixels = std::trunc(value * float(extent) + 0.5f);
        const float clamped = std::clamp(pixels, -32768.0f, 32767.0f);
        // NaN passes through the clamp and is the one value unequal to itself; it is turned into 0
        // because casting it to an integer is undefined.
        return float(static_cast<int16_t>(clamped == clamped ? clamped : 0.0f)) / float(extent);
    };
    x = snap(x, width);
    y = snap(y, height);
}

std::string GetFileNamePart(std::string_view path)
{
    // Only the backslash separates: "init\gui.ini" gives "gui.ini", and a path without one is
    // returned whole.
    const size_t slash = path.rfind('\\');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string GetFolderPart(std::string_view path)
{
    const size_t slash = path.rfind('\\');
    // The separator itself is left out: "init\gui.ini" gives "init". A bare file name gives an
    // empty folder.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string NarrowString(std::u16string_view text)
{
    // Character by character; what 8 bits cannot hold becomes "?".
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text)
        narrow.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return narrow;
}

std::u16string WidenString(std::string_view text)
{
    // Not an exact inverse of NarrowString: byte 0x80 widens to the euro sign, U+20AC, which
    // NarrowString turns into "?".
    return platform::Cp1252ToUtf16(text);
}

int32_t GUIImpl::ShowMessageBox(const std::u16string& caption, const std::u16string& text,
                                int32_t buttons, bool big, int32_t modal)
{
    // The first argument tells whether boxes can be shown at all: both this GUI and the
    // application's startup must be finished. Any nonzero modal value counts as true.
    return GUIMessageBoxes::ShowMessageBox(m_Initialized && IsApplicationInitialized(), m_SmallBox,
                                           m_MiddleBox, m_BigBox, caption, text, buttons, big,
                                           modal != 0);
}
