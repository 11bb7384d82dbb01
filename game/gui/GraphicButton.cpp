/*
 * Shows a button whose look depends on its state: six properties per state are kept and those of
 * the current state copied into an inner picture. The setters only store values; Update carries
 * them to the picture once the condition, visibility or colour is marked changed, then passes on
 * position and size. The pointer and press handlers let ButtonBase react and call Update at once.
 * Hit tests ask the picture, which does not exist when the constructor could not add its
 * properties.
 */
#include "game/gui/GraphicButton.h"

#include "game/graphics/GraphicObject2D.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/WidgetKeys.h"

// GUIBase is a virtual base, so the constructor of the finished type has to pass the parent to it.
// A return before the last line leaves m_Face null, and the methods below test for that.
GraphicButton::GraphicButton(const std::u16string& name, GUIBase* parent) : GUIBase(parent)
{
    SetName(name);
    SetPropertySource(u".\\Source\\GraphicButton");
    if (!PropertiesComplete())
        return;
    // The && chain stops at the first property that cannot be added, so the id table is complete
    // only when the loop runs to its end.
    for (int32_t state = 0; state < WidgetKeys::kStateCount; ++state)
        if (!(AddString(WidgetKeys::StateKey("filename_", state), "",
                        m_StateIds[FileName][state]) &&
              AddString(WidgetKeys::StateKey("folder_", state), "", m_StateIds[Folder][state]) &&
              AddFloat(WidgetKeys::StateKey("textureoffsetx_", state), 0.0f,
                       m_StateIds[OffsetX][state]) &&
              AddFloat(WidgetKeys::StateKey("textureoffsety_", state), 0.0f,
                       m_StateIds[OffsetY][state]) &&
              AddFloat(WidgetKeys::StateKey("texturescalex_", state), 1.0f,
                       m_StateIds[ScaleX][state]) &&
              AddFloat(WidgetKeys::StateKey("texturescaley_", state), 1.0f,
                       m_StateIds[ScaleY][state])))
            return;
    m_Face = std::make_unique<Picture>(name, parent);
}

// Defined here because the header only declares Picture, and unique_ptr needs the whole type to
// delete it.
GraphicButton::~GraphicButton() = default;

bool GraphicButton::SetStateTexture(int32_t state, const std::string& fileName,
                                    const std::string& folder)
{
    if (!ValidState(state))
        return false;
    SetString(m_StateIds[FileName][state], fileName);
    SetString(m_StateIds[Folder][state], folder);
    // Without this mark Update would skip its copying block and the picture would keep the old
    // texture until some other change.
    SetColorChanged();
    return !fileName.empty() && GraphicObject2D::EnsureTexture(fileName, folder);
}

void GraphicButton::GetStateTexture(int32_t state, std::string& fileName, std::string& folder) const
{
    fileName = GetStateFileName(state);
    folder = GetStateFolder(state);
}

std::string GraphicButton::GetStateFileName(int32_t state) const
{
    return ValidState(state) ? GetString(m_StateIds[FileName][state]) : std::string();
}

std::string GraphicButton::GetStateFolder(int32_t state) const
{
    return ValidState(state) ? GetString(m_StateIds[Folder][state]) : std::string();
}

void GraphicButton::SetStateTextureOffset(int32_t state, float x, float y)
{
    if (!ValidState(state))
        return;
    SetFloat(m_StateIds[OffsetX][state], x);
    SetFloat(m_StateIds[OffsetY][state], y);
}

void GraphicButton::GetStateTextureOffset(int32_t state, float& x, float& y) const
{
    // Set before the check, so an invalid state still hands back defined values: offset 0 here,
    // scale 1 in the getter below.
    x = y = 0.0f;
    if (!ValidState(state))
        return;
    x = GetFloat(m_StateIds[OffsetX][state]);
    y = GetFloat(m_StateIds[OffsetY][state]);
}

void GraphicButton::SetStateTextureScale(int32_t state, float x, float y)
{
    if (!ValidState(state))
        return;
    SetFloat(m_StateIds[ScaleX][state], x);
    SetFloat(m_StateIds[ScaleY][state], y);
}

void GraphicButton::GetStateTextureScale(int32_t state, float& x, float& y) const
{
    x = y = 1.0f;
    if (!ValidState(state))
        return;
    x = GetFloat(m_StateIds[ScaleX][state]);
    y = GetFloat(m_StateIds[ScaleY][state]);
}

void GraphicButton::OnMouseEnter()
{
    if (IsDisabled())
        return;
    // The base handler goes first because Update reads the condition as that handler leaves it;
    // the other handlers below keep the same order.
    ButtonBase::OnMouseEnter();
    Update();
}

void GraphicButton::OnMouseLeave()
{
    if (IsDisabled())
        return;
    ButtonBase::OnMouseLeave();
    Update();
}

void GraphicButton::OnLeftPressed(int16_t x, int16_t y)
{
    if (IsDisabled())
        return;
    ButtonBase::OnLeftPressed(x, y);
    Update();
}

void GraphicButton::OnMiddlePressed(int16_t x, int16_t y)
{
    if (IsDisabled())
        return;
    ButtonBase::OnMiddlePressed(x, y);
    Update();
}

void GraphicButton::OnRightPressed(int16_t x, int16_t y)
{
    if (IsDisabled())
        return;
    ButtonBase::OnRightPressed(x, y);
    Update();
}

void GraphicButton::OnLeftReleased()
{
    if (IsDisabled())
        return;
    ButtonBase::OnLeftReleased();
    Update();
}

bool GraphicButton::Update()
{
    if (!m_Face)
        return false;
    const bool base = ButtonBase::Update();
    const bool visible = IsVisibleInHierarchy();
    m_Face->SetVisible(visible);
    // This method leaves the change marks set while hidden, so that what was altered meanwhile is
    // copied once the button shows again. The picture's Update stands first in the && and so runs
    // even when base is false.
    if (!visible)
        return m_Face->Update() && base;
    if (IsConditionChanged() || IsVisibilityChanged() || IsColorChanged())
    {
        ClearConditionChanged();
        ClearVisibilityChanged();
        ClearColorChanged();
        const int32_t condition = GetCurrentCondition();
        // A condition past the last stored state uses state 0: with five states, 5 gives 0 while 4
        // stays 4.
        const int32_t state = condition < WidgetKeys::kStateCount ? condition : 0;
        m_Face->SetUseColorBackground(UsesVertexColor());
        if (UsesVertexColor())
        {
            float r, g, b, a;
            GetStateVertexColor(state, r, g, b, a);
            m_Face->SetBackgroundColor(r, g, b, a);
        }
        m_Face->SetTextureFile(GetStateFileName(state), GetStateFolder(state));
        float x, y;
        GetStateTextureOffset(state, x, y);
        m_Face->SetTextureOffset(x, y);
        GetStateTextureScale(state, x, y);
        m_Face->SetTextureScale(x, y);
    }
    int16_t px, py;
    GetPixelPosition(px, py);
    m_Face->SetPixelPosition(px, py);
    uint16_t w, h;
    GetPixelSize(w, h);
    m_Face->SetPixelSize(w, h);
    const bool face = m_Face->Update();
    m_Face->GetTextureSize(w, h);
    SetTextureSize(w, h);
    return base && face;
}

void GraphicButton::BringToFront()
{
    // The layer's list holds the button but not its picture, so the two have to be moved
    // separately.
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetGraphicButtons().MoveToFront(this);
    if (m_Face)
        m_Face->BringToFront();
}

void GraphicButton::SendToBack()
{
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetGraphicButtons().MoveToBack(this);
    if (m_Face)
        m_Face->SendToBack();
}

bool GraphicButton::IsTransparentAt(uint16_t& x, uint16_t& y)
{
    return m_Face && m_Face->IsTransparentAt(x, y);
}

bool GraphicButton::GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v)
{
    return m_Face && m_Face->GetTextureCoordinates(x, y, u, v);
}
