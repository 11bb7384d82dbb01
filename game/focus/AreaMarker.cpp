/*
 * Builds a marker's two objects as locals and moves them into the members only once both exist, so
 * a failed Create leaves the marker unchanged.
 */
#include "game/focus/AreaMarker.h"

#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/world/GameObject.h"

// Defaulted here, where GraphicObject is a complete type, which its counted pointer needs.
AreaMarker::AreaMarker() = default;
AreaMarker::~AreaMarker() = default;
AreaMarker::AreaMarker(AreaMarker&&) noexcept = default;
AreaMarker& AreaMarker::operator=(AreaMarker&&) noexcept = default;

bool AreaMarker::Create(uint32_t id)
{
    auto object = std::make_shared<GameObject>("areamarker", "fence", true);
    object->SetId(id);
    NiPointer<GraphicObject> graphic = GRAPHICSYSTEM().CreateGraphicObject(object);
    if (!graphic)
        return false;
    m_Object = std::move(object);
    m_Graphic = std::move(graphic);
    return true;
}

void AreaMarker::Destroy()
{
    m_Object.reset();
    // A repeated call finds null and does nothing.
    if (m_Graphic)
    {
        GRAPHICSYSTEM().DestroyGraphicObject(m_Graphic);
        m_Graphic = nullptr;
    }
}
