#include "game/graphics/GraphicObject2D.h"

#include "engine/main/NiTexture.h"

GraphicObject2D::GraphicObject2D() = default;

GraphicObject2D::~GraphicObject2D() = default;

bool GraphicObject2D::Update()
{
    ++m_UpdateCount;
    return true;
}

void GraphicObject2D::SetColor(float r, float g, float b, float a)
{
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
    m_Color[3] = a;
}

void GraphicObject2D::SetRelativePosition(float x, float y)
{
    m_Position[0] = x;
    m_Position[1] = y;
}

void GraphicObject2D::SetRelativeSize(float width, float height)
{
    m_Size[0] = width;
    m_Size[1] = height;
}

void GraphicObject2D::SetTexture(NiTexture* texture)
{
    m_Texture = texture;
}

NiTexture* GraphicObject2D::GetTexture() const
{
    return m_Texture;
}

void GraphicObject2D::SetTextureScale(float u, float v)
{
    m_TextureScale[0] = u;
    m_TextureScale[1] = v;
}
