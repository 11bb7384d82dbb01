/*
 * Draws one texture in a rectangle by keeping a GraphicObject2D in step with the widget's
 * properties. The setters store values and raise change flags; Update hands the values to the
 * graphic object, and only while the widget is visible. The texture comes from a file or from a
 * linked texture, which takes precedence until SetTextureFile drops it or it is set to null.
 * WidgetChanges lets Update return early when nothing has changed, so setters of plain members
 * note their changes there.
 */
#include "game/gui/Picture.h"

#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/WidgetChanges.h"
#include "game/gui/WidgetKeys.h"

Picture::Picture(const std::u16string& name, GUIBase* parent) : GUIBase(parent)
{
    SetName(name);
    SetPropertySource(u".\\Source\\Picture");
    // Without all its properties the widget gets no graphic object; Update and the texture queries
    // then return false.
    if (!(AddString(WidgetKeys::PictureFileName, "") && AddString(WidgetKeys::PictureFolder, "") &&
          AddFloat(WidgetKeys::TextureOffsetX, 0.0f) &&
          AddFloat(WidgetKeys::TextureOffsetY, 0.0f) && AddFloat(WidgetKeys::TextureScaleX, 1.0f) &&
          AddFloat(WidgetKeys::TextureScaleY, 1.0f)))
        return;
    m_GraphicObject = std::make_unique<GraphicObject2D>();
}

Picture::~Picture() = default;

bool Picture::SetTextureFile(const std::string& fileName, const std::string& folder)
{
    // Checked before anything is stored, so a failed call keeps the current picture.
    if (!GraphicObject2D::EnsureTexture(fileName, folder))
        return false;
    SetString(WidgetKeys::PictureFileName, fileName);
    SetString(WidgetKeys::PictureFolder, folder);
    if (m_LinkedTexture)
        WidgetChanges::Note();
    m_LinkedTexture = nullptr;
    m_TextureChanged = true;
    return true;
}

const std::string& Picture::GetTextureFileName() const
{
    return GetString(WidgetKeys::PictureFileName);
}

const std::string& Picture::GetTextureFolder() const
{
    return GetString(WidgetKeys::PictureFolder);
}

void Picture::SetTextureOffset(float x, float y)
{
    SetFloat(WidgetKeys::TextureOffsetX, x);
    SetFloat(WidgetKeys::TextureOffsetY, y);
    m_TextureChanged = true;
}

void Picture::GetTextureOffset(float& x, float& y) const
{
    x = GetFloat(WidgetKeys::TextureOffsetX);
    y = GetFloat(WidgetKeys::TextureOffsetY);
}

void Picture::SetTextureScale(float x, float y)
{
    SetFloat(WidgetKeys::TextureScaleX, x);
    SetFloat(WidgetKeys::TextureScaleY, y);
    m_TextureChanged = true;
}

void Picture::GetTextureScale(float& x, float& y) const
{
    x = GetFloat(WidgetKeys::TextureScaleX);
    y = GetFloat(WidgetKeys::TextureScaleY);
}

void Picture::SetLinkedWidget(NiTexture* texture)
{
    // Null ends the link, and the next visible update goes back to the stored file.
    if (texture == m_LinkedTexture)
        return;
    m_LinkedTexture = texture;
    m_TextureChanged = true;
    WidgetChanges::Note();
}

void Picture::SetRotation(float degrees)
{
    // Setting the same angle again is no change, so a caller that does so every frame does not
    // keep Update busy.
    if (degrees == m_Rotation)
        return;
    m_Rotation = degrees;
    m_TransformChanged = true;
    WidgetChanges::Note();
}

void Picture::SetRotationCenter(float x, float y)
{
    if (x == m_RotationCenter[0] && y == m_RotationCenter[1])
        return;
    m_RotationCenter[0] = x;
    m_RotationCenter[1] = y;
    m_TransformChanged = true;
    WidgetChanges::Note();
}

void Picture::GetRotationCenter(float& x, float& y) const
{
    x = m_RotationCenter[0];
    y = m_RotationCenter[1];
}

bool Picture::Update()
{
    bool settled = true;
    if (WidgetChanges::IsSettled(this, settled))
        return settled;
    const uint64_t before = WidgetChanges::Count();
    const bool base = GUIBase::Update();
    if (!m_GraphicObject)
        return WidgetChanges::Finish(this, before, false);
    GraphicObject2D& object = *m_GraphicObject;
    const bool visible = IsVisibleInHierarchy();
    object.SetVisible(visible);
    if (visible)
    {
        // While the picture is hidden the flag stays set, so a rotation set then is applied at the
        // next visible update.
        if (m_TransformChanged)
        {
            m_TransformChanged = false;
            object.SetRotation(m_Rotation);
            object.SetRotationCenter(m_RotationCenter[0], m_RotationCenter[1]);
        }
        if (m_TextureChanged)
        {
            m_TextureChanged = false;
            object.SetFiltered(GUI().NeedsScaling());
            if (m_LinkedTexture)
                object.SetTexture(m_LinkedTexture);
            else
            {
                const std::string& file = GetTextureFileName();
                const std::string& folder = GetTextureFolder();
                // Loads only when the object holds another file. The last test covers an ended
                // link without a file: the names can match as empty while the linked texture is
                // still held and has to be released.
                if (object.GetTextureFileName() != file || object.GetTextureFolder() != folder ||
                    (file.empty() && object.GetTexture()))
                {
                    if (file.empty())
                        object.ReleaseTexture();
                    else
                    {
                        if (!object.LoadTexture(file, folder))
                            return WidgetChanges::FinishUnsettled(this, false);
                        uint16_t w, h;
                        object.GetTextureSize(w, h);
                        // Only a fresh load from a file sets the widget's texture size here; a
                        // linked texture leaves it as it was.
                        SetTextureSize(w, h);
                    }
                }
            }
        }
        // Offset and scale go over on every visible update, whatever m_TextureChanged says.
        float x, y;
        GetTextureOffset(x, y);
        object.SetTextureOffset(x, y);
        GetTextureScale(x, y);
        object.SetTextureScale(x, y);
        if (UsesColorBackground() && IsBackgroundColorChanged())
        {
            ClearBackgroundColorChanged();
            float r, g, b, a;
            GetBackgroundColor(r, g, b, a);
            object.SetColor(r, g, b, a);
        }
        GetRelativePositionFromPixels(x, y);
        object.SetScreenPosition(x, y);
        GetRelativeSizeFromPixels(x, y);
        object.SetScreenSize(x, y);
    }
    else
    {
        // The texture is given up while hidden, and the flag makes the next visible update set it
        // again.
        m_TextureChanged = true;
        object.ReleaseTexture();
    }
    const bool drawn = object.Update();
    return WidgetChanges::Finish(this, before, drawn && base);
}

void Picture::BringToFront()
{
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetPictures().MoveToFront(this);
    // The parent's list is reordered even while hidden; the screen order is touched only when the
    // picture shows.
    if (m_GraphicObject && IsVisibleInHierarchy())
        m_GraphicObject->AddToScreen();
}

void Picture::SendToBack()
{
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetPictures().MoveToBack(this);
    if (m_GraphicObject && IsVisibleInHierarchy())
        m_GraphicObject->RemoveFromScreen();
}

bool Picture::IsTransparentAt(uint16_t& x, uint16_t& y)
{
    // Without a graphic object the point counts as not transparent.
    return m_GraphicObject && m_GraphicObject->IsTransparentAt(x, y);
}

bool Picture::GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v)
{
    // Without a graphic object u and v are left unwritten.
    return m_GraphicObject && m_GraphicObject->GetTextureCoordinates(x, y, u, v);
}
