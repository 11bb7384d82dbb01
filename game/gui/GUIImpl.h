#pragma once
// The GUI: the root layers, the deferred deletion of widgets, the screen's size and origin and
// the message boxes.
// TODO: the layout tables, the input routing, the consoles, the tool tip, the game's own message
// boxes and the text redraw list of the GUI system are not built yet.
#include "game/gui/GUIAdmin.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class GUIBase;
class Layer;

class GUIImpl
{
public:
    GUIImpl();
    // Deletes the root layers and the queued widgets.
    virtual ~GUIImpl();
    bool Initialize() { return true; }
    // Deletes the queued widgets, then updates the root layers.
    void Update();
    // Deletes the root layers and the queued widgets.
    void Shutdown();
    // The screen in pixels: the renderer's back buffer (0 x 0 without a renderer).
    void GetScreenSize(uint16_t& width, uint16_t& height) const;
    // Always (0, 0).
    void GetScreenOrigin(int16_t& x, int16_t& y) const { x = y = 0; }
    // The pointer in screen pixels, as the pointer handling last recorded it.
    // TODO: the GUI's input routing records the event system's pointer moves here.
    void GetMousePosition(int16_t& x, int16_t& y) const
    {
        x = m_MousePosition[0];
        y = m_MousePosition[1];
    }
    void SetMousePosition(int16_t x, int16_t y)
    {
        m_MousePosition[0] = x;
        m_MousePosition[1] = y;
    }
    // The widget under the pointer (none: null) and whether there is one; the construction
    // tools ignore the mouse while it is over the interface.
    // TODO: the GUI's pointer handling sets the hover widget on every pointer move.
    void SetHoverWidget(GUIBase* widget) { ms_HoverWidget = widget; }
    GUIBase* GetHoverWidget() const { return ms_HoverWidget; }
    bool IsMouseOverGUI() const { return ms_HoverWidget != nullptr; }
    // A widget being deleted is under the pointer no longer.
    static void ForgetWidget(const GUIBase* widget)
    {
        if (ms_HoverWidget == widget)
            ms_HoverWidget = nullptr;
    }

    // The size the layouts were made for (1024 x 768) and whether pictures are scaled to the
    // screen; NeedsScaling: scaling is on and the screen has another size.
    void SetReferenceResolution(uint16_t width, uint16_t height);
    void GetReferenceResolution(uint16_t& width, uint16_t& height) const;
    void SetAutoScale(bool on) { m_AutoScale = on; }
    bool GetAutoScale() const { return m_AutoScale; }
    bool NeedsScaling() const;

    // The root layers; the front one is drawn on top and reached first by the mouse. A root
    // layer is made by the registry's CreateWidget with no parent.
    GUIAdmin<Layer>& GetLayers() { return m_Layers; }
    // Unlinks a listed root layer and queues it for deletion; others are ignored.
    void RemoveLayer(Layer* layer);
    // Moves a listed root layer to the front; others are ignored.
    void BringLayerToFront(Layer* layer);

    // Queues a widget for deletion at the start of the next update (once, however often it is
    // queued).
    void DeleteLater(GUIBase* widget);
    void DeleteQueuedWidgets();
    size_t GetQueuedWidgetCount() const { return m_DeleteQueue.size(); }

    // A modal message box with caption and text; the button set is a sum of answer flags (OK 1,
    // Ignore 2, Cancel 4, Yes 8, No 16, Retry 32, Abort 64; 0 or 1 is the box with one confirm
    // button). Returns the answer flag. Before the application is up it is the operating
    // system's box.
    // TODO: the game's own boxes (big, middle and small) come with the GUI toolkit; until then
    // a box asked for once the application is up is written to the console log and answered
    // with its first button.
    int32_t ShowMessageBox(const std::u16string& caption, const std::u16string& text,
                           int32_t buttons, bool big, int32_t modal);

private:
    GUIAdmin<Layer> m_Layers;
    std::vector<GUIBase*> m_DeleteQueue;
    uint16_t m_Reference[2] = {1024, 768};
    int16_t m_MousePosition[2] = {0, 0};
    static inline GUIBase* ms_HoverWidget = nullptr;
    bool m_AutoScale = true;
};

TAMBER_DECLARE_SYSTEM(GUI, GUIImpl)
