#pragma once
// The GUI system: the one owner of the retained-mode interface. It keeps the root layers (the
// front one is drawn on top and reached first by the mouse), the default font, the console and
// the profile console, the tool tip and the three message boxes, the widgets waiting for their
// deferred deletion and the text objects waiting for a redraw. Its input handlers (registered
// with the event system at initialisation, before any game system) route the mouse to the
// widget under it and keys to the focused edit box; see GUIInputRouter.
//
// Life: Initialize once the renderer and the event system exist, Update once per frame,
// Shutdown at exit. A widget handed to DeleteLater lives until the next Update, so a handler
// may remove its own widget or layer.
#include "game/gui/GUIAdmin.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GUIBase;
class GUIConsoles;
class GUIInputRouter;
class GUIMessageBox;
class GUIMessageBoxBig;
class GUIMessageBoxMid;
class Layer;
class TextObject2D;
class ToolTip;

class GUIImpl
{
public:
    GUIImpl();
    // Deletes the layers still listed and the queued widgets.
    virtual ~GUIImpl();

    // Reads "init\gui.ini", registers the input handlers, builds the consoles, the tool tip and
    // the message boxes, starts the hover refresh and logs "GUI init in # ms". Always true.
    bool Initialize();
    // Deferred deletion, console texts, tool tip owner, consoles to the front, tool tip, queued
    // text redraws; then every root layer's update.
    void Update();
    // Removes the timer and the handlers, deletes boxes, tool tip, consoles and layers.
    void Shutdown();
    bool IsInitialized() const { return m_Initialized; }
    // The GUI while it exists: null before its creation and after its destruction. For the
    // log, which outlives every other system.
    static GUIImpl* GetLive();

    // ---- screen ------------------------------------------------------------------------------
    // The renderer's display size (0 x 0 without a renderer) and origin (always 0, 0).
    void GetScreenSize(uint16_t& width, uint16_t& height) const;
    void GetScreenOrigin(int16_t& x, int16_t& y) const { x = y = 0; }
    // The size the layouts were made for (1024 x 768) and whether pictures are scaled to the
    // screen; NeedsScaling: scaling is on and the screen has another size.
    void SetReferenceResolution(uint16_t width, uint16_t height);
    void GetReferenceResolution(uint16_t& width, uint16_t& height) const;
    void SetAutoScale(bool on) { m_AutoScale = on; }
    bool GetAutoScale() const { return m_AutoScale; }
    bool NeedsScaling() const;

    // ---- fonts and modes ---------------------------------------------------------------------
    // "Verdana" and 14 until Initialize reads gui.ini; the height is scaled to the display.
    const std::string& GetDefaultFont() const { return m_DefaultFont; }
    uint16_t GetFontHeight() const { return m_FontHeight; }
    // Debug mode makes layouts show widget names.
    void SetDebugMode(bool on) { m_DebugMode = on; }
    bool GetDebugMode() const { return m_DebugMode; }

    // ---- layers ------------------------------------------------------------------------------
    // The root layers. A root layer is made by the registry's CreateWidget with no parent.
    GUIAdmin<Layer>& GetLayers() { return m_Layers; }
    // Builds a root layer from the layout folder + "\" + file (see LayoutLoader); null when the
    // file cannot be read, lacks a column or a widget cannot be made. The layer is hidden.
    Layer* LoadLayer(const std::string& fileName, const std::string& folder);
    // Unlinks a listed root layer and queues it for deletion; others are ignored.
    void RemoveLayer(Layer* layer);
    // Moves a listed root layer to the front; others are ignored.
    void BringLayerToFront(Layer* layer);
    // Every layer of a list: deleted (the list emptied) / updated (true when all were).
    static void DeleteAllLayers(GUIAdmin<Layer>& layers);
    static bool UpdateLayers(GUIAdmin<Layer>& layers);

    // ---- deferred deletion -------------------------------------------------------------------
    // Queues a widget for deletion at the start of the next update (once, however often it is
    // queued).
    void DeleteLater(GUIBase* widget);
    // Deletes the queued widgets. Before each deletion the hover widget, the tool tip's owner
    // and the objectives' tutorial target are forgotten when they are the widget or lie in it.
    void DeleteQueuedWidgets();
    size_t GetQueuedWidgetCount() const { return m_DeleteQueue.size(); }

    // ---- input routing (GUIInputRouter) -----------------------------------------------------
    // The pointer in screen pixels, as the last pointer move left it.
    void GetMousePosition(int16_t& x, int16_t& y) const;
    void SetMousePosition(int16_t x, int16_t y);
    // The widget under the pointer (none: null); the construction tools ignore the mouse while
    // it is over the interface.
    void SetHoverWidget(GUIBase* widget);
    GUIBase* GetHoverWidget() const;
    bool IsMouseOverGUI() const { return GetHoverWidget() != nullptr; }
    // A widget being destroyed is under the pointer and the tool tip's owner no longer.
    static void ForgetWidget(const GUIBase* widget);
    // The pointer-move work (also run by the 0.1 s hover refresh at the current position).
    void UpdateHover(int16_t x, int16_t y);
    void RefreshHover();
    // False while a visible focused edit box takes keys, else whether the key is held.
    bool IsGameKeyDown(int32_t key) const;
    // Gives the key to the focused edit box when it is visible with all its parents.
    bool SendKeyToEditBox(char16_t code, bool isKeyCode);
    GUIInputRouter& GetInputRouter() { return *m_Router; }

    // ---- consoles (GUIConsoles) --------------------------------------------------------------
    // Appends the line and a line break to the console; nothing without a console.
    void ConsolePrint(std::u16string_view text);
    void SetProfileText(const std::u16string& text);
    void SetConsoleVisible(bool visible);
    void SetProfileConsoleVisible(bool visible);
    bool IsConsoleVisible() const;
    bool IsProfileConsoleVisible() const;
    GUIConsoles& GetConsoles() { return *m_Consoles; }

    // ---- tool tip ----------------------------------------------------------------------------
    ToolTip* GetToolTip() const { return m_ToolTip; }
    // Disabling also forgets the hover widget.
    void SetToolTipsDisabled(bool disabled);
    bool AreToolTipsDisabled() const;
    // Seconds before a tip shows; 0 without a tool tip.
    void SetToolTipDelay(float seconds);
    float GetToolTipDelay() const;

    // ---- text redraws ------------------------------------------------------------------------
    // The text object draws its text again at the next update. A text object that is destroyed
    // first takes itself out (ForgetTextObject).
    void QueueTextRedraw(TextObject2D* textObject);
    static void ForgetTextObject(const TextObject2D* textObject);
    size_t GetQueuedTextRedrawCount() const { return m_TextRedraws.size(); }

    // ---- message boxes -----------------------------------------------------------------------
    // A message box with caption and text; the button set is a sum of answer flags (OK 1,
    // Ignore 2, Cancel 4, Yes 8, No 16, Retry 32, Abort 64, Next 128). Once the GUI and the
    // application are up: the big box when asked, else the small box when the text fits, else
    // the middle box; before that, or when that box is not ready, the operating system's box.
    // Returns the answer flag (0 for a big box that does not wait).
    int32_t ShowMessageBox(const std::u16string& caption, const std::u16string& text,
                           int32_t buttons, bool big, int32_t modal);
    GUIMessageBox* GetMessageBox() const { return m_SmallBox; }
    GUIMessageBoxMid* GetMessageBoxMid() const { return m_MiddleBox; }
    GUIMessageBoxBig* GetMessageBoxBig() const { return m_BigBox; }

private:
    void ReadSettings();
    void CreateToolTipAndBoxes();
    void DeleteToolTipAndBoxes();

    GUIAdmin<Layer> m_Layers;
    GUIMessageBoxBig* m_BigBox = nullptr;
    std::unique_ptr<GUIConsoles> m_Consoles;
    ToolTip* m_ToolTip = nullptr;
    GUIMessageBox* m_SmallBox = nullptr;
    GUIMessageBoxMid* m_MiddleBox = nullptr;
    std::unique_ptr<GUIInputRouter> m_Router;
    std::string m_DefaultFont = "Verdana";
    uint16_t m_FontHeight = 14;
    uint16_t m_Reference[2] = {1024, 768};
    bool m_Initialized = false;
    bool m_AutoScale = true;
    bool m_DebugMode = false;
    bool m_ToolTipsDisabled = false;
    uint32_t m_HoverTimer = 0;
    std::vector<GUIBase*> m_DeleteQueue;
    std::vector<TextObject2D*> m_TextRedraws; // no object twice
};

TAMBER_DECLARE_SYSTEM(GUI, GUIImpl)

// Set by the application shell as the very last step of its start-up.
bool IsApplicationInitialized();
// Snaps two relative coordinates to the pixel grid of a width x height area, in place.
void SnapToPixels(float& x, float& y, uint16_t width, uint16_t height);
// Layout helpers: what follows the last "\" / what precedes it (empty when none), wide to
// 8-bit character by character, 8-bit to wide through the code page.
std::string GetFileNamePart(std::string_view path);
std::string GetFolderPart(std::string_view path);
std::string NarrowString(std::u16string_view text);
std::u16string WidenString(std::string_view text);
