#pragma once
// The base of every widget. Its properties (name, position and size both relative to the parent
// and in pixels, texture size, visibility, background colour, hint text) are typed variables of
// a private property object, addressed by the ids of WidgetKeys. Relative values are fractions
// of the parent's pixel size (the screen's for a widget without parent); each setter of one
// form recomputes the other. A widget has 18 numbered events, each with a list of plain
// handlers and a list of handlers that receive the firing widget; the plain ones run first.
// Class-wide: the one widget with the keyboard focus, the last press position, the drag anchor
// and the last key.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameObject;

class GUIBase
{
public:
    // Event numbers.
    enum Event : int32_t
    {
        EventMouseEnter = 0,
        EventMouseLeave = 1,
        EventLeftPressed = 2,
        EventMiddlePressed = 3,
        EventRightPressed = 4,
        EventLeftClick = 5,
        EventMiddleClick = 6,
        EventRightClick = 7,
        EventDragMove = 8,
        EventLeftRepeat = 9,
        EventMiddleRepeat = 10,
        EventRightRepeat = 11,
        EventMoved = 12,
        EventKey = 13,
        EventConfirm = 14,
        EventCancel = 15,
        EventFocusGained = 16,
        EventFocusLost = 17,
    };
    static constexpr int32_t kEventCount = 18;
    using Handler = std::function<void()>;
    using SenderHandler = std::function<void(GUIBase*)>;

    explicit GUIBase(GUIBase* parent);
    // Releases the focus when this widget holds it. The owner's registry unlinks the widget.
    virtual ~GUIBase();
    GUIBase(const GUIBase&) = delete;
    GUIBase& operator=(const GUIBase&) = delete;

    // Drawing order and hit testing, given by every concrete widget.
    // To the front of its registry and on top of the screen's drawing list.
    virtual void BringToFront() = 0;
    // To the end of its registry.
    virtual void SendToBack() = 0;
    // Whether the pointer passes through the widget at the screen point.
    virtual bool IsTransparentAt(uint16_t& x, uint16_t& y) = 0;
    // The screen point as fractions of the drawn rectangle; false outside.
    virtual bool GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v) = 0;

    // Input, called by the GUI's routing with screen pixels.
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnLeftPressed(int16_t x, int16_t y);
    virtual void OnMiddlePressed(int16_t x, int16_t y);
    virtual void OnRightPressed(int16_t x, int16_t y);
    virtual void OnLeftReleased();
    virtual void OnMiddleReleased();
    virtual void OnRightReleased();
    // Drags a moveable widget that is being dragged, inside its parent; event 8 always.
    virtual void OnMouseMove(int16_t x, int16_t y);
    virtual void OnLeftRepeat(int16_t x, int16_t y);
    virtual void OnMiddleRepeat(int16_t x, int16_t y);
    virtual void OnRightRepeat(int16_t x, int16_t y);
    virtual void OnMoved();
    // Typed characters come with isKeyCode false, edit keys as virtual-key codes with true.
    virtual void OnKeyChar(char16_t code, bool isKeyCode);
    virtual void OnConfirm();
    virtual void OnCancel();
    virtual void OnFocusGained();
    virtual void OnFocusLost();
    // The per-frame update: applies changed state to the widget's look. The base clears the
    // hover flag of a widget that is no longer visible.
    virtual bool Update();

    // Events. A number outside 0 to 17 is ignored with a console entry.
    void AddEventHandler(int32_t event, Handler handler);
    void AddEventHandlerWithSender(int32_t event, SenderHandler handler);
    void FireEvent(int32_t event);

    // Properties.
    void SetName(const std::u16string& name);
    const std::u16string& GetName() const;
    void SetPosition(float x, float y);
    void GetPosition(float& x, float& y) const;
    void SetSize(float x, float y);
    void GetSize(float& x, float& y) const;
    void SetPixelPosition(int16_t x, int16_t y);
    void GetPixelPosition(int16_t& x, int16_t& y) const;
    void SetPixelSize(uint16_t x, uint16_t y);
    void GetPixelSize(uint16_t& x, uint16_t& y) const;
    void SetTextureSize(uint16_t x, uint16_t y);
    void GetTextureSize(uint16_t& x, uint16_t& y) const;
    void SetVisible(bool visible);
    bool IsVisible() const;
    void SetBackgroundColor(float r, float g, float b, float a);
    void GetBackgroundColor(float& r, float& g, float& b, float& a) const;
    float GetBackgroundRed() const;
    float GetBackgroundGreen() const;
    float GetBackgroundBlue() const;
    float GetBackgroundAlpha() const;
    void SetUseColorBackground(bool use);
    bool UsesColorBackground() const;
    void SetMoveable(bool moveable);
    bool IsMoveable() const;
    void SetHintText(const std::u16string& text);
    const std::u16string& GetHintText() const;
    void SetUserData(uint32_t data) { m_UserData = data; }
    uint32_t GetUserData() const { return m_UserData; }
    void SetIgnoreMouse(bool ignore) { m_IgnoreMouse = ignore; }
    bool IgnoresMouse() const { return m_IgnoreMouse; }

    // State.
    GUIBase* GetParent() const { return m_Parent; }
    bool IsMouseOver() const { return m_MouseOver; }
    bool IsLeftPressed() const { return m_LeftPressed; }
    bool IsMiddlePressed() const { return m_MiddlePressed; }
    bool IsRightPressed() const { return m_RightPressed; }
    bool IsDragging() const { return m_Dragging; }
    void SetDragging(bool dragging) { m_Dragging = dragging; }
    bool IsConstructed() const { return m_Constructed; }
    bool IsBackgroundColorChanged() const { return m_BackgroundColorChanged; }
    void ClearBackgroundColorChanged() { m_BackgroundColorChanged = false; }
    bool IsVisibilityChanged() const { return m_VisibilityChanged; }
    void ClearVisibilityChanged() { m_VisibilityChanged = false; }
    // Clears the hover flag of a widget no longer visible and the pressed flags.
    void ResetInputState();

    static void GetLastClickPosition(int16_t& x, int16_t& y);
    static void GetLastKeyChar(std::u16string& text, bool& isKeyCode);

    // The widget and every parent are visible. Sets the visibility-changed flag when the own
    // flag differs from the parent's answer.
    bool IsVisibleInHierarchy();
    // true: this widget takes the focus (focus gained, event 16; the widget that had it is not
    // told). false: when it holds the focus, focus lost (event 17) and no widget has it.
    void SetFocus(bool focus);
    bool HasFocus() const { return ms_Focus == this; }
    static GUIBase* GetFocusedWidget() { return ms_Focus; }

    // Geometry.
    void GetAbsolutePixelPosition(int16_t& x, int16_t& y) const;
    // Edges included.
    bool IsInside(int16_t x, int16_t y) const;
    // The absolute pixel position as fractions of the screen.
    void GetRelativePositionFromPixels(float& x, float& y) const;
    // The pixel size recomputed from the relative size, as fractions of the screen.
    void GetRelativeSizeFromPixels(float& x, float& y);
    void GetRelativeTextureSize(float& x, float& y) const;
    static void GetScreenPixelScale(float& x, float& y);
    // The parent's pixel size, or the screen's for a widget without parent.
    void GetParentExtent(uint16_t& width, uint16_t& height) const;
    void UpdatePixelPosition();
    void UpdatePixelSize();
    void UpdatePosition();
    void UpdateSize();

    // The property object, for code that reads properties by key.
    GameObject& GetProperties() const { return *m_Properties; }

protected:
    // Typed property access by key id. A missing property reads the shared default of its
    // type; a write to it goes nowhere.
    bool GetBool(int32_t id) const;
    void SetBool(int32_t id, bool value);
    uint8_t GetUChar(int32_t id) const;
    void SetUChar(int32_t id, uint8_t value);
    int16_t GetShort(int32_t id) const;
    void SetShort(int32_t id, int16_t value);
    uint16_t GetUShort(int32_t id) const;
    void SetUShort(int32_t id, uint16_t value);
    int32_t GetLong(int32_t id) const;
    void SetLong(int32_t id, int32_t value);
    float GetFloat(int32_t id) const;
    void SetFloat(int32_t id, float value);
    const std::string& GetString(int32_t id) const;
    void SetString(int32_t id, const std::string& value);
    const std::u16string& GetWString(int32_t id) const;
    void SetWString(int32_t id, const std::u16string& value);

    // Adds a property with its default while a constructor runs. A refused add (the key is
    // there already) writes "Nicht genug Speicher vorhanden!" with the constructing class's
    // source and the caller's line, marks the widget not constructed and returns false; the
    // constructor then stops adding.
    bool AddBool(int32_t id, bool value, uint32_t line = __builtin_LINE());
    bool AddUChar(int32_t id, uint8_t value, uint32_t line = __builtin_LINE());
    bool AddShort(int32_t id, int16_t value, uint32_t line = __builtin_LINE());
    bool AddUShort(int32_t id, uint16_t value, uint32_t line = __builtin_LINE());
    bool AddLong(int32_t id, int32_t value, uint32_t line = __builtin_LINE());
    bool AddFloat(int32_t id, float value, uint32_t line = __builtin_LINE());
    bool AddString(int32_t id, const std::string& value, uint32_t line = __builtin_LINE());
    bool AddWString(int32_t id, const std::u16string& value, uint32_t line = __builtin_LINE());
    // The same with a key built at run time (entered in the symbol table first).
    bool AddFloat(const std::string& key, float value, int32_t& id,
                  uint32_t line = __builtin_LINE());
    bool AddString(const std::string& key, const std::string& value, int32_t& id,
                   uint32_t line = __builtin_LINE());
    bool AddWString(const std::string& key, const std::u16string& value, int32_t& id,
                    uint32_t line = __builtin_LINE());
    // The source named in the constructor's failure entries.
    void SetPropertySource(const char16_t* source) { m_PropertySource = source; }
    // Whether no property add has failed so far.
    bool PropertiesComplete() const { return m_PropertiesComplete; }
    void SetConstructed(bool constructed) { m_Constructed = constructed; }
    void SetBackgroundColorChanged() { m_BackgroundColorChanged = true; }
    // The pointer position of the last drag step, shared by every widget.
    static void GetDragAnchor(int16_t& x, int16_t& y);
    static void SetDragAnchor(int16_t x, int16_t y);

private:
    template <class Value> bool AddValue(int32_t id, const Value& value, uint32_t line);
    void LogRefusedProperty(uint32_t line);
    static bool ValidEvent(int32_t event);

    std::unique_ptr<GameObject> m_Properties;
    GUIBase* m_Parent;
    bool m_Dragging = false;
    std::vector<Handler> m_Handlers[kEventCount];
    std::vector<SenderHandler> m_SenderHandlers[kEventCount];
    uint32_t m_UserData = 0;
    bool m_Constructed = false;
    bool m_BackgroundColorChanged = true;
    bool m_VisibilityChanged = false;
    bool m_MouseOver = false;
    bool m_LeftPressed = false;
    bool m_RightPressed = false;
    bool m_MiddlePressed = false;
    bool m_IgnoreMouse = false;
    bool m_PropertiesComplete = true;
    const char16_t* m_PropertySource = u".\\Source\\GUIBase";

    static GUIBase* ms_Focus;
    static int16_t ms_LastPress[2];
    static int16_t ms_DragAnchor[2];
    static std::u16string ms_LastKey;
    static bool ms_LastKeyIsCode;
};
