#pragma once
// One of the small objects that walk the border of the focused object's influence area: a game
// object "areamarker" of the folder "fence", made directly (it never enters the game-object
// manager), and the graphic object the graphic system builds for it. The marker holds counted
// references to both, so neither can go while the marker still moves or draws it.
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <memory>

class GameObject;
class GraphicObject;

class AreaMarker
{
public:
    AreaMarker();
    ~AreaMarker();
    AreaMarker(AreaMarker&&) noexcept;
    AreaMarker& operator=(AreaMarker&&) noexcept;
    AreaMarker(const AreaMarker&) = delete;
    AreaMarker& operator=(const AreaMarker&) = delete;

    // Makes the game object with the id and has the graphic system build its graphic; false
    // (and the marker stays empty) when no graphic object could be made.
    bool Create(uint32_t id);
    // Lets go of the game object and has the graphic system release the graphic object.
    void Destroy();

    const std::shared_ptr<GameObject>& GetObject() const { return m_Object; }
    GraphicObject* GetGraphic() const { return m_Graphic; }

private:
    std::shared_ptr<GameObject> m_Object;
    NiPointer<GraphicObject> m_Graphic;
};
