/*
 * Implements the shared part of all widgets: typed properties, the relative and pixel forms of
 * position and size, and the turning of input into numbered events. Values live in the widget's
 * property object; a setter that really changes one reports it to WidgetChanges, and a geometry
 * setter then derives the other form from the parent's extent. Input calls first update the hover,
 * pressed, drag and focus state and then run the handlers through FireEvent, so handlers can query
 * that state. Focus, last press, drag anchor and last key are static and therefore shared by all
 * widgets. The constructor has to add a property before its setter has any effect.
 */
#include "game/gui/GUIBase.h"

#include "game/data/LogFiles.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/WidgetChanges.h"
#include "game/gui/WidgetKeys.h"
#include "game/world/GameObject.h"
#include "game/world/SymbolTable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

// Not owned. The destructor resets it when the focused widget dies, so that it does not dangle.
GUIBase* GUIBase::ms_Focus = nullptr;
int16_t GUIBase::ms_LastPress[2] = {0, 0};
int16_t GUIBase::ms_DragAnchor[2] = {0, 0};
// Holds one UTF-16 unit after a key call and is empty before the first one.
std::u16string GUIBase::ms_LastKey;
bool GUIBase::ms_LastKeyIsCode = false;

namespace
{
// About 0.753 for red, green and blue alike, a light grey; the constructor pairs it with an alpha
// of 1.
constexpr float kDefaultBackground = 192.0f / 255.0f;

// Maps a C++ type to the kind of variable that stores it. The general template has no body, so
// using a type without a specialisation below fails at compile time.
template <class Value> struct KindOf;
template <> struct KindOf<bool>
{
    static constexpr VariableKind kind = VariableKind::Bool;
};
template <> struct KindOf<uint8_t>
{
    static constexpr VariableKind kind = VariableKind::UChar;
};
template <> struct KindOf<int16_t>
{
    static constexpr VariableKind kind = VariableKind::Short;
};
template <> struct KindOf<uint16_t>
{
    static constexpr VariableKind kind = VariableKind::UShort;
};
template <> struct KindOf<int32_t>
{
    static constexpr VariableKind kind = VariableKind::Long;
};
template <> struct KindOf<float>
{
    static constexpr VariableKind kind = VariableKind::Float;
};
template <> struct KindOf<std::string>
{
    static constexpr VariableKind kind = VariableKind::String;
};
template <> struct KindOf<std::u16string>
{
    static constexpr VariableKind kind = VariableKind::WString;
};

template <class Value> const Value& Read(const GameObject& object, int32_t id)
{
    // The result of the search is dropped on purpose: a missing property is not an error for a
    // getter. What comes back is a reference, so the string getters hand out the stored text
    // itself, and a later write to the property shows through it.
    bool found;
    return object.Find<KindOf<Value>::kind>(id, found);
}

template <class Value> bool Same(const Value& a, const Value& b)
{
    // Decides whether a write counts as a change; exact equality is enough for every kind except
    // float.
    return a == b;
}
// Bit for bit, so that writing NaN again is no change.
template <> bool Same<float>(const float& a, const float& b)
{
    // With == a NaN would differ from itself and each repeated write would report a change. The
    // price is that 0.0 and -0.0 count as different.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// True when the stored value changed.
template <class Value> bool Write(GameObject& object, int32_t id, const Value& value)
{
    // The lookup yields null for a property that was not added. Such a write and a write of an
    // equal value both return false, so the setters report nothing to WidgetChanges.
    Value* stored = object.Find<KindOf<Value>::kind>(id);
    if (!stored || Same(*stored, value))
        return false;
    *stored = value;
    return true;
}

// trunc(extent * fraction + 0.5) within the range of the pixel type; NaN gives 0. Single
// precision, so that a pixel turned relative (minus half a pixel) comes back the same.
template <class Pixel> Pixel ToPixels(uint16_t extent, float fraction)
{
    // Worked example: an extent of 800 and a fraction of 0.25 give 200, then 200.5, truncated to
    // 200. An extent of 5 and a fraction of 0.5 give 2.5, then 3.
    const float product = float(extent) * fraction;
    const double value = std::trunc(double(product + 0.5f));
    // True only for NaN. It has to be caught before the clamp, which would let NaN through to the
    // integer cast, where the result is undefined.
    if (!(value == value))
        return 0;
    // The limits follow the pixel type: 800 times 100 is 80000, which becomes 32767 as a position
    // and 65535 as a size. A negative size becomes 0. Casting without the clamp would be undefined
    // for such values.
    const double low = double(std::numeric_limits<Pixel>::min());
    const double high = double(std::numeric_limits<Pixel>::max());
    return static_cast<Pixel>(std::clamp(value, low, high));
}

void LogConsole(const std::u16string& text, uint32_t line)
{
    // File and line are fields of the shared log object, so they must be set before each entry;
    // otherwise the entry would carry the position of an earlier one.
    LogFiles& log = LOGFILES();
    log.m_File = u".\\Source\\GUIBase";
    log.m_Line = line;
    log.WriteConsoleEntry(text);
}
} // namespace

// The parent is kept as a plain pointer and is neither owned nor told about this child. It has to
// outlive the widget's geometry and visibility calls, which follow the pointer.
GUIBase::GUIBase(GUIBase* parent) : m_Properties(std::make_unique<GameObject>()), m_Parent(parent)
{
    SetPropertySource(u".\\Source\\GUIBase");
    // The && chain stops at the first refused add, and m_Constructed becomes true only when every
    // property went in. A derived constructor that adds more properties can still lose the flag
    // through LogRefusedProperty.
    if (AddWString(WidgetKeys::Name, u"") && AddFloat(WidgetKeys::PosX, 0.0f) &&
        AddFloat(WidgetKeys::PosY, 0.0f) && AddFloat(WidgetKeys::SizeX, 0.0f) &&
        AddFloat(WidgetKeys::SizeY, 0.0f) && AddUShort(WidgetKeys::TextureSizeX, 0) &&
        AddUShort(WidgetKeys::TextureSizeY, 0) && AddBool(WidgetKeys::Visible, true) &&
        AddShort(WidgetKeys::PixelPosX, 0) && AddShort(WidgetKeys::PixelPosY, 0) &&
        AddUShort(WidgetKeys::PixelSizeX, 0) && AddUShort(WidgetKeys::PixelSizeY, 0) &&
        AddFloat(WidgetKeys::BackRed, kDefaultBackground) &&
        AddFloat(WidgetKeys::BackGreen, kDefaultBackground) &&
        AddFloat(WidgetKeys::BackBlue, kDefaultBackground) &&
        AddFloat(WidgetKeys::BackAlpha, 1.0f) && AddBool(WidgetKeys::UseColorBackground, false) &&
        AddBool(WidgetKeys::Moveable, false) && AddWString(WidgetKeys::HintText, u""))
        m_Constructed = true;
    WidgetChanges::Note();
}

GUIBase::~GUIBase()
{
    WidgetChanges::Note();
    WidgetChanges::Forget(this);
    // The focus is dropped without OnFocusLost, so no focus-lost event fires for a dying widget.
    // By now the derived part is already destroyed, and handlers could not use it.
    if (ms_Focus == this)
        ms_Focus = nullptr;
    GUIImpl::ForgetWidget(this);
    // Destroys whatever the handlers captured while the property object still exists.
    for (auto& list : m_SenderHandlers)
        list.clear();
    for (auto& list : m_Handlers)
        list.clear();
}

// ---- properties ------------------------------------------------------------------------------

template <class Value> bool GUIBase::AddValue(int32_t id, const Value& value, uint32_t line)
{
    // After one refusal all further adds fail here without a log entry, so a constructor leaves
    // one error entry rather than one per remaining property.
    if (!m_PropertiesComplete)
        return false;
    bool created = false;
    // Create takes the key text, so the id is first turned back into its name. The value is
    // assigned only when the variable is new; a refused add leaves the existing one as it was.
    Value& stored = m_Properties->Create<KindOf<Value>::kind>(SYMBOLTABLE().GetName(id), created);
    if (!created)
    {
        LogRefusedProperty(line);
        return false;
    }
    stored = value;
    return true;
}

void GUIBase::LogRefusedProperty(uint32_t line)
{
    // Two flags with different roles: this one blocks later adds, while m_Constructed is what
    // IsConstructed() reports to the outside.
    m_PropertiesComplete = false;
    m_Constructed = false;
    LogFiles& log = LOGFILES();
    // Uses the source set by SetPropertySource, so a derived class has to set its own name before
    // its first add for the entry to point at it.
    log.m_File = m_PropertySource;
    log.m_Line = line;
    log.WriteErrorEntry(u"Nicht genug Speicher vorhanden!");
}

bool GUIBase::AddBool(int32_t id, bool value, uint32_t line)
{
    return AddValue(id, value, line);
}
bool GUIBase::AddUChar(int32_t id, uint8_t value, uint32_t line)
{
    return AddValue(id, value, line);
}
bool GUIBase::AddShort(int32_t id, int16_t value, uint32_t line)
{
    return AddValue(id, value, line);
}
bool GUIBase::AddUShort(int32_t id, uint16_t value, uint32_t line)
{
    return AddValue(id, value, line);
}
bool GUIBase::AddLong(int32_t id, int32_t value, uint32_t line)
{
    return AddValue(id, value, line);
}
bool GUIBase::AddFloat(int32_t id, float value, uint32_t line)
{
    return AddValue(id, value, line);
}
bool GUIBase::AddString(int32_t id, const std::string& value, uint32_t line)
{
    return AddValue(id, value, line);
}
bool GUIBase::AddWString(int32_t id, const std::u16string& value, uint32_t line)
{
    return AddValue(id, value, line);
}
bool GUIBase::AddFloat(const std::string& key, float value, int32_t& id, uint32_t line)
{
    // The id is written before the add is tried, so the caller receives it even when the add is
    // refused.
    id = SYMBOLTABLE().GetOrAddId(key);
    return AddValue(id, value, line);
}
bool GUIBase::AddString(const std::string& key, const std::string& value, int32_t& id,
                        uint32_t line)
{
    id = SYMBOLTABLE().GetOrAddId(key);
    return AddValue(id, value, line);
}
bool GUIBase::AddWString(const std::string& key, const std::u16string& value, int32_t& id,
                         uint32_t line)
{
    id = SYMBOLTABLE().GetOrAddId(key);
    return AddValue(id, value, line);
}

bool GUIBase::GetBool(int32_t id) const
{
    return Read<bool>(*m_Properties, id);
}
void GUIBase::SetBool(int32_t id, bool value)
{
    // All typed setters follow this pattern: WidgetChanges hears only of a real change, so code
    // may set the same value every frame without causing a report.
    if (Write(*m_Properties, id, value))
        WidgetChanges::Note();
}
uint8_t GUIBase::GetUChar(int32_t id) const
{
    return Read<uint8_t>(*m_Properties, id);
}
void GUIBase::SetUChar(int32_t id, uint8_t value)
{
    if (Write(*m_Properties, id, value))
        WidgetChanges::Note();
}
int16_t GUIBase::GetShort(int32_t id) const
{
    return Read<int16_t>(*m_Properties, id);
}
void GUIBase::SetShort(int32_t id, int16_t value)
{
    if (Write(*m_Properties, id, value))
        WidgetChanges::Note();
}
uint16_t GUIBase::GetUShort(int32_t id) const
{
    return Read<uint16_t>(*m_Properties, id);
}
void GUIBase::SetUShort(int32_t id, uint16_t value)
{
    if (Write(*m_Properties, id, value))
        WidgetChanges::Note();
}
int32_t GUIBase::GetLong(int32_t id) const
{
    return Read<int32_t>(*m_Properties, id);
}
void GUIBase::SetLong(int32_t id, int32_t value)
{
    if (Write(*m_Properties, id, value))
        WidgetChanges::Note();
}
float GUIBase::GetFloat(int32_t id) const
{
    return Read<float>(*m_Properties, id);
}
void GUIBase::SetFloat(int32_t id, float value)
{
    if (Write(*m_Properties, id, value))
        WidgetChanges::Note();
}
const std::string& GUIBase::GetString(int32_t id) const
{
    return Read<std::string>(*m_Properties, id);
}
void GUIBase::SetString(int32_t id, const std::string& value)
{
    if (Write(*m_Properties, id, value))
        WidgetChanges::Note();
}
const std::u16string& GUIBase::GetWString(int32_t id) const
{
    return Read<std::u16string>(*m_Properties, id);
}
void GUIBase::SetWString(int32_t id, const std::u16string& value)
{
    if (Write(*m_Properties, id, value))
        WidgetChanges::Note();
}

void GUIBase::SetName(const std::u16string& name)
{
    // The registry is not told of the new name. WidgetList keeps the name under which the widget
    // was listed and copes with a rename during its look-ups.
    SetWString(WidgetKeys::Name, name);
}
const std::u16string& GUIBase::GetName() const
{
    return GetWString(WidgetKeys::Name);
}

void GUIBase::SetPosition(float x, float y)
{
    SetFloat(WidgetKeys::PosX, x);
    SetFloat(WidgetKeys::PosY, y);
    // Must follow both writes, because it reads the two fractions back from the properties. It
    // stores pixels through SetShort and not through SetPixelPosition, which would derive the
    // fractions again and overwrite the exact values given here.
    UpdatePixelPosition();
}
void GUIBase::GetPosition(float& x, float& y) const
{
    x = GetFloat(WidgetKeys::PosX);
    y = GetFloat(WidgetKeys::PosY);
}
void GUIBase::SetSize(float x, float y)
{
    SetFloat(WidgetKeys::SizeX, x);
    SetFloat(WidgetKeys::SizeY, y);
    UpdatePixelSize();
}
void GUIBase::GetSize(float& x, float& y) const
{
    x = GetFloat(WidgetKeys::SizeX);
    y = GetFloat(WidgetKeys::SizeY);
}
void GUIBase::SetPixelPosition(int16_t x, int16_t y)
{
    SetShort(WidgetKeys::PixelPosX, x);
    SetShort(WidgetKeys::PixelPosY, y);
    // The reverse direction: the pixels are kept as given and the fractions are derived from them.
    UpdatePosition();
}
void GUIBase::GetPixelPosition(int16_t& x, int16_t& y) const
{
    x = GetShort(WidgetKeys::PixelPosX);
    y = GetShort(WidgetKeys::PixelPosY);
}
void GUIBase::SetPixelSize(uint16_t x, uint16_t y)
{
    SetUShort(WidgetKeys::PixelSizeX, x);
    SetUShort(WidgetKeys::PixelSizeY, y);
    UpdateSize();
}
void GUIBase::GetPixelSize(uint16_t& x, uint16_t& y) const
{
    x = GetUShort(WidgetKeys::PixelSizeX);
    y = GetUShort(WidgetKeys::PixelSizeY);
}
void GUIBase::SetTextureSize(uint16_t x, uint16_t y)
{
    SetUShort(WidgetKeys::TextureSizeX, x);
    SetUShort(WidgetKeys::TextureSizeY, y);
}
void GUIBase::GetTextureSize(uint16_t& x, uint16_t& y) const
{
    x = GetUShort(WidgetKeys::TextureSizeX);
    y = GetUShort(WidgetKeys::TextureSizeY);
}
void GUIBase::SetVisible(bool visible)
{
    SetBool(WidgetKeys::Visible, visible);
}
bool GUIBase::IsVisible() const
{
    return GetBool(WidgetKeys::Visible);
}
void GUIBase::SetBackgroundColor(float r, float g, float b, float a)
{
    SetFloat(WidgetKeys::BackRed, r);
    SetFloat(WidgetKeys::BackGreen, g);
    SetFloat(WidgetKeys::BackBlue, b);
    SetFloat(WidgetKeys::BackAlpha, a);
    // Set even when the colour is the same as before, and kept until ClearBackgroundColorChanged
    // is called.
    m_BackgroundColorChanged = true;
}
void GUIBase::GetBackgroundColor(float& r, float& g, float& b, float& a) const
{
    r = GetBackgroundRed();
    g = GetBackgroundGreen();
    b = GetBackgroundBlue();
    a = GetBackgroundAlpha();
}
float GUIBase::GetBackgroundRed() const
{
    return GetFloat(WidgetKeys::BackRed);
}
float GUIBase::GetBackgroundGreen() const
{
    return GetFloat(WidgetKeys::BackGreen);
}
float GUIBase::GetBackgroundBlue() const
{
    return GetFloat(WidgetKeys::BackBlue);
}
float GUIBase::GetBackgroundAlpha() const
{
    return GetFloat(WidgetKeys::BackAlpha);
}
void GUIBase::SetUseColorBackground(bool use)
{
    SetBool(WidgetKeys::UseColorBackground, use);
}
bool GUIBase::UsesColorBackground() const
{
    return GetBool(WidgetKeys::UseColorBackground);
}
void GUIBase::SetMoveable(bool moveable)
{
    SetBool(WidgetKeys::Moveable, moveable);
}
bool GUIBase::IsMoveable() const
{
    return GetBool(WidgetKeys::Moveable);
}
void GUIBase::SetHintText(const std::u16string& text)
{
    SetWString(WidgetKeys::HintText, text);
}
const std::u16string& GUIBase::GetHintText() const
{
    return GetWString(WidgetKeys::HintText);
}

void GUIBase::ResetInputState()
{
    // The hover flag can only go from true to false here, and the parents are walked only when it
    // is set. No leave or click event fires.
    const bool over = m_MouseOver && IsVisibleInHierarchy();
    if (over != m_MouseOver || m_LeftPressed || m_MiddlePressed || m_RightPressed)
        WidgetChanges::Note();
    m_MouseOver = over;
    m_LeftPressed = m_MiddlePressed = m_RightPressed = false;
}

void GUIBase::GetLastClickPosition(int16_t& x, int16_t& y)
{
    x = ms_LastPress[0];
    y = ms_LastPress[1];
}

void GUIBase::GetDragAnchor(int16_t& x, int16_t& y)
{
    x = ms_DragAnchor[0];
    y = ms_DragAnchor[1];
}

void GUIBase::SetDragAnchor(int16_t x, int16_t y)
{
    ms_DragAnchor[0] = x;
    ms_DragAnchor[1] = y;
}

void GUIBase::GetLastKeyChar(std::u16string& text, bool& isKeyCode)
{
    text = ms_LastKey;
    isKeyCode = ms_LastKeyIsCode;
}

// ---- geometry --------------------------------------------------------------------------------

void GUIBase::GetParentExtent(uint16_t& width, uint16_t& height) const
{
    // Reads the parent's stored pixel size without recomputing it, so update the parent's pixels
    // before those of its children.
    if (m_Parent)
        m_Parent->GetPixelSize(width, height);
    else
        GUI().GetScreenSize(width, height);
}

void GUIBase::UpdatePixelPosition()
{
    uint16_t w, h;
    GetParentExtent(w, h);
    SetShort(WidgetKeys::PixelPosX, ToPixels<int16_t>(w, GetFloat(WidgetKeys::PosX)));
    SetShort(WidgetKeys::PixelPosY, ToPixels<int16_t>(h, GetFloat(WidgetKeys::PosY)));
}

void GUIBase::UpdatePixelSize()
{
    uint16_t w, h;
    GetParentExtent(w, h);
    SetUShort(WidgetKeys::PixelSizeX, ToPixels<uint16_t>(w, GetFloat(WidgetKeys::SizeX)));
    SetUShort(WidgetKeys::PixelSizeY, ToPixels<uint16_t>(h, GetFloat(WidgetKeys::SizeY)));
}

// A parent without extent gives relative values of 0.
void GUIBase::UpdatePosition()
{
    uint16_t w, h;
    GetParentExtent(w, h);
    // The half pixel taken off here is added back by ToPixels. Pixel 100 in a width of 800 gives
    // 99.5 / 800 = 0.124375, and the way back gives 99.5 + 0.5 = 100. Pixel 0 gives a slightly
    // negative fraction and still returns as 0.
    SetFloat(WidgetKeys::PosX, w ? (GetShort(WidgetKeys::PixelPosX) - 0.5f) / w : 0.0f);
    SetFloat(WidgetKeys::PosY, h ? (GetShort(WidgetKeys::PixelPosY) - 0.5f) / h : 0.0f);
}

void GUIBase::UpdateSize()
{
    uint16_t w, h;
    GetParentExtent(w, h);
    // Capped at the full parent: 200 of 800 pixels give 0.25, but 1000 of 800 give 1. The stored
    // pixel size stays 1000 until UpdatePixelSize derives it from the fraction again, which makes
    // it 800.
    SetFloat(WidgetKeys::SizeX,
             w ? std::min(float(GetUShort(WidgetKeys::PixelSizeX)) / w, 1.0f) : 0.0f);
    SetFloat(WidgetKeys::SizeY,
             h ? std::min(float(GetUShort(WidgetKeys::PixelSizeY)) / h, 1.0f) : 0.0f);
}

void GUIBase::GetAbsolutePixelPosition(int16_t& x, int16_t& y) const
{
    int16_t px, py;
    GetPixelPosition(px, py);
    int16_t ox, oy;
    // Climbs to the topmost widget, which starts from the screen origin, and adds one offset per
    // level on the way back. With an origin of 0, a widget at 30 in a parent at 100 lies at 130.
    if (m_Parent)
        m_Parent->GetAbsolutePixelPosition(ox, oy);
    else
        GUI().GetScreenOrigin(ox, oy);
    x = static_cast<int16_t>(px + ox);
    y = static_cast<int16_t>(py + oy);
}

bool GUIBase::IsInside(int16_t x, int16_t y) const
{
    int16_t ax, ay;
    GetAbsolutePixelPosition(ax, ay);
    uint16_t w, h;
    GetPixelSize(w, h);
    // The sums are made in 32 bits because position plus size can exceed int16_t, as with 30000 +
    // 5000. As both edges count, a widget at 10 with width 100 contains 10 to 110, and a widget
    // starting at 110 shares that column with it.
    return ax <= x && int32_t(x) <= int32_t(ax) + w && ay <= y && int32_t(y) <= int32_t(ay) + h;
}

void GUIBase::GetRelativePositionFromPixels(float& x, float& y) const
{
    int16_t ax, ay;
    GetAbsolutePixelPosition(ax, ay);
    float sx, sy;
    GetScreenPixelScale(sx, sy);
    x = ax * sx;
    y = ay * sy;
}

void GUIBase::GetRelativeSizeFromPixels(float& x, float& y)
{
    // Refreshes the stored pixels first, which is why this method is not const, unlike its
    // counterpart for the position.
    UpdatePixelSize();
    uint16_t w, h;
    GetPixelSize(w, h);
    float sx, sy;
    GetScreenPixelScale(sx, sy);
    x = w * sx;
    y = h * sy;
}

void GUIBase::GetRelativeTextureSize(float& x, float& y) const
{
    uint16_t w, h;
    GetParentExtent(w, h);
    uint16_t tx, ty;
    GetTextureSize(tx, ty);
    x = w ? float(tx) / w : 0.0f;
    y = h ? float(ty) / h : 0.0f;
}

void GUIBase::GetScreenPixelScale(float& x, float& y)
{
    uint16_t w, h;
    GUI().GetScreenSize(w, h);
    // The size of one pixel as a fraction of the screen, for example 1 / 800 = 0.00125. A screen
    // without extent gives 0 instead of a division by zero.
    x = w ? 1.0f / w : 0.0f;
    y = h ? 1.0f / h : 0.0f;
}

bool GUIBase::IsVisibleInHierarchy()
{
    const bool own = IsVisible();
    if (!m_Parent)
        return own;
    // Asked even when this widget is hidden, so that the comparison below can be made and the
    // ancestors update their own flags. The flag is only ever set here; it stays until
    // ClearVisibilityChanged.
    const bool parent = m_Parent->IsVisibleInHierarchy();
    if (!m_VisibilityChanged && own != parent)
        m_VisibilityChanged = true;
    return own && parent;
}

void GUIBase::SetFocus(bool focus)
{
    WidgetChanges::Note();
    if (focus)
    {
        // Assigned before the call, so that a focus-gained handler already finds HasFocus() true.
        ms_Focus = this;
        OnFocusGained();
    }
    else if (ms_Focus == this)
    {
        // Runs before the pointer is cleared, so a focus-lost handler still finds HasFocus() true.
        OnFocusLost();
        ms_Focus = nullptr;
    }
}

// ---- events ----------------------------------------------------------------------------------

bool GUIBase::ValidEvent(int32_t event)
{
    // Guards the handler arrays, which have kEventCount entries and are indexed by the number
    // directly.
    if (event >= 0 && event < kEventCount)
        return true;
    std::u16string number;
    // std::to_string yields plain ASCII digits and perhaps a minus sign, so each char can be
    // widened by itself.
    for (char c : std::to_string(event))
        number += char16_t(c);
    // The range in this text is written out by hand and has to be changed together with
    // kEventCount.
    LogConsole(u"Widget event " + number + u" ignored: events are numbered 0 to 17.", __LINE__);
    return false;
}

void GUIBase::AddEventHandler(int32_t event, Handler handler)
{
    // Handlers are appended and run in the order they were added; the same one added twice runs
    // twice. It must be callable, since calling an empty std::function throws.
    if (ValidEvent(event))
        m_Handlers[event].push_back(std::move(handler));
}

void GUIBase::AddEventHandlerWithSender(int32_t event, SenderHandler handler)
{
    if (ValidEvent(event))
        m_SenderHandlers[event].push_back(std::move(handler));
}

void GUIBase::FireEvent(int32_t event)
{
    if (!ValidEvent(event))
        return;
    // A handler may add handlers to the list it runs from; indices stay valid, references
    // would not.
    for (size_t i = 0; i < m_Handlers[event].size(); ++i)
    {
        // The copy keeps the running handler alive if an addition makes the vector reallocate. The
        // widget itself must also survive the call, because the loop reads its members afterwards;
        // a handler that wants to remove the widget needs the deferred deletion of
        // WidgetList::Remove.
        Handler handler = m_Handlers[event][i];
        handler();
    }
    for (size_t i = 0; i < m_SenderHandlers[event].size(); ++i)
    {
        SenderHandler handler = m_SenderHandlers[event][i];
        handler(this);
    }
}

void GUIBase::OnMouseEnter()
{
    WidgetChanges::Note();
    m_MouseOver = true;
    FireEvent(EventMouseEnter);
}

void GUIBase::OnMouseLeave()
{
    WidgetChanges::Note();
    // While dragging, the pointer may outrun the widget. Ignoring the leave keeps the hover and
    // pressed flags, so the drag goes on and no leave event fires.
    if (m_Dragging)
        return;
    // Clearing the pressed flags means that a button released after the pointer has left produces
    // no click.
    m_MouseOver = m_LeftPressed = m_RightPressed = m_MiddlePressed = false;
    FireEvent(EventMouseLeave);
}

void GUIBase::OnLeftPressed(int16_t x, int16_t y)
{
    WidgetChanges::Note();
    m_LeftPressed = true;
    // Stored before any event fires, because handlers receive no coordinates and read them through
    // GetLastClickPosition.
    ms_LastPress[0] = x;
    ms_LastPress[1] = y;
    if (IsMoveable())
    {
        m_Dragging = true;
        // The first OnMouseMove measures its step from this point.
        ms_DragAnchor[0] = x;
        ms_DragAnchor[1] = y;
    }
    // Each left press takes the focus, even when the widget has it already, so focus gained fires
    // before left pressed on every press.
    ms_Focus = this;
    OnFocusGained();
    FireEvent(EventLeftPressed);
}

void GUIBase::OnMiddlePressed(int16_t x, int16_t y)
{
    WidgetChanges::Note();
    // Unlike the left button, the middle and right buttons neither take the focus nor start a
    // drag.
    m_MiddlePressed = true;
    ms_LastPress[0] = x;
    ms_LastPress[1] = y;
    FireEvent(EventMiddlePressed);
}

void GUIBase::OnRightPressed(int16_t x, int16_t y)
{
    WidgetChanges::Note();
    m_RightPressed = true;
    ms_LastPress[0] = x;
    ms_LastPress[1] = y;
    FireEvent(EventRightPressed);
}

void GUIBase::OnLeftReleased()
{
    WidgetChanges::Note();
    // A click needs a press that began on this widget and the pointer still over it, or a drag in
    // progress; the end of a drag therefore fires a click too. The pressed and dragging flags are
    // cleared only afterwards, so click handlers still see them set.
    if ((m_MouseOver || m_Dragging) && m_LeftPressed)
        FireEvent(EventLeftClick);
    m_LeftPressed = false;
    if (IsMoveable())
        m_Dragging = false;
}

void GUIBase::OnMiddleReleased()
{
    WidgetChanges::Note();
    if ((m_MouseOver || m_Dragging) && m_MiddlePressed)
        FireEvent(EventMiddleClick);
    m_MiddlePressed = false;
}

void GUIBase::OnRightReleased()
{
    WidgetChanges::Note();
    if ((m_MouseOver || m_Dragging) && m_RightPressed)
        FireEvent(EventRightClick);
    m_RightPressed = false;
}

void GUIBase::OnMouseMove(int16_t x, int16_t y)
{
    if (m_Dragging && IsMoveable())
    {
        int16_t px, py;
        GetPixelPosition(px, py);
        // Moves by the step since the last anchor and not to the pointer itself, which keeps the
        // grabbed spot under the pointer. At 50 with the anchor at 200, a pointer at 207 gives 57.
        int16_t nx = static_cast<int16_t>(px + x - ms_DragAnchor[0]);
        int16_t ny = static_cast<int16_t>(py + y - ms_DragAnchor[1]);
        uint16_t w, h, sw, sh;
        GetParentExtent(w, h);
        GetPixelSize(sw, sh);
        // Keeps the whole widget inside its parent: a width of 100 in 800 allows 0 to 700. The
        // lower bound is applied last, so a widget wider than its parent is held at 0.
        nx = std::max<int16_t>(std::min<int16_t>(nx, static_cast<int16_t>(w - sw)), 0);
        ny = std::max<int16_t>(std::min<int16_t>(ny, static_cast<int16_t>(h - sh)), 0);
        SetPixelPosition(nx, ny);
        // The next step is measured from here. Without this, the whole distance since the press
        // would be added again on every move.
        ms_DragAnchor[0] = x;
        ms_DragAnchor[1] = y;
        // Update is virtual, so a derived widget can bring its look to the new position before the
        // handlers of the moved event run. That event comes before the drag-move event below.
        Update();
        OnMoved();
    }
    FireEvent(EventDragMove);
}

void GUIBase::OnLeftRepeat(int16_t, int16_t)
{
    // The coordinates are not passed on or stored; GetLastClickPosition still gives the point of
    // the original press.
    FireEvent(EventLeftRepeat);
}
void GUIBase::OnMiddleRepeat(int16_t, int16_t)
{
    FireEvent(EventMiddleRepeat);
}
void GUIBase::OnRightRepeat(int16_t, int16_t)
{
    FireEvent(EventRightRepeat);
}
void GUIBase::OnMoved()
{
    FireEvent(EventMoved);
}

void GUIBase::OnKeyChar(char16_t code, bool isKeyCode)
{
    // The key is recorded for all widgets even when this one lacks the focus; only the event
    // depends on it. It must be stored first, since handlers fetch it with GetLastKeyChar.
    ms_LastKey.assign(1, code);
    ms_LastKeyIsCode = isKeyCode;
    if (ms_Focus == this)
        FireEvent(EventKey);
}

void GUIBase::OnConfirm()
{
    // This and the hooks below do nothing but fire their event, so an override that does not call
    // the base version silences the handlers.
    FireEvent(EventConfirm);
}
void GUIBase::OnCancel()
{
    FireEvent(EventCancel);
}
void GUIBase::OnFocusGained()
{
    FireEvent(EventFocusGained);
}
void GUIBase::OnFocusLost()
{
    FireEvent(EventFocusLost);
}

bool GUIBase::Update()
{
    // The hover flag is tested first, so a widget without the pointer skips the walk up its
    // parents, and with it the visibility-changed check made there.
    if (m_MouseOver && !IsVisibleInHierarchy())
    {
        // Cleared directly and not through OnMouseLeave, so no leave event fires and the pressed
        // flags stay.
        m_MouseOver = false;
        WidgetChanges::Note();
    }
    // The base has nothing that can fail; an override returns false to make WidgetList::UpdateAll
    // report that not every widget was updated.
    return true;
}
