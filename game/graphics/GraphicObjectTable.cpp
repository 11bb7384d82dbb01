/*
 * Keeps graphic objects by id in a NiTMap whose values are GraphicObjectPtr, so each stored entry
 * holds its own reference. Callers pass and receive raw pointers; the smart pointers stay inside
 * these methods.
 */
#include "game/graphics/GraphicObjectTable.h"

#include "game/graphics/GraphicObject.h"

#include "engine/main/NiTMap.h"

struct GraphicObjectTable::Map : NiTMap<uint32_t, GraphicObjectPtr>
{
    Map() : NiTMap<uint32_t, GraphicObjectPtr>(kBucketCount) {}
};

GraphicObjectTable::GraphicObjectTable() : m_Map(std::make_unique<Map>()) {}

// Defaulted here because destroying the unique_ptr needs the complete Map type, which the header
// only declares.
GraphicObjectTable::~GraphicObjectTable() = default;

void GraphicObjectTable::Set(uint32_t id, GraphicObject* object)
{
    m_Map->SetAt(id, GraphicObjectPtr(object));
}

bool GraphicObjectTable::Get(uint32_t id, GraphicObject*& object) const
{
    GraphicObjectPtr value;
    if (!m_Map->GetAt(id, value))
        return false;
    // The local reference ends on return, so the caller's raw pointer is valid only while the
    // table or another holder keeps the object.
    object = value;
    return true;
}

bool GraphicObjectTable::Contains(uint32_t id) const
{
    GraphicObjectPtr value;
    return m_Map->GetAt(id, value);
}

bool GraphicObjectTable::Remove(uint32_t id)
{
    return m_Map->RemoveAt(id);
}

void GraphicObjectTable::RemoveAll()
{
    m_Map->RemoveAll();
}

uint32_t GraphicObjectTable::GetCount() const
{
    return m_Map->GetCount();
}

void GraphicObjectTable::ForEach(
    const std::function<void(uint32_t id, GraphicObject* object)>& visit) const
{
    NiTMapIterator pos = m_Map->GetFirstPos();
    while (pos)
    {
        uint32_t id = 0;
        GraphicObjectPtr object;
        m_Map->GetNext(pos, id, object);
        visit(id, object);
    }
}
