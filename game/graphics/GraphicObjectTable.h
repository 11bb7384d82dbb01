#pragma once
// The graphic system's object table: object id -> graphic object, in a chained map of 9973
// buckets (bucket = id modulo 9973, a new id at the head of its bucket). An id may be
// registered without a graphic object. The table holds a counted reference to each graphic
// object it stores; replacing or dropping one releases that reference, so an object someone
// else still holds lives on. Every whole-table pass walks the buckets in ascending order and
// each chain from head to tail.
#include <cstdint>
#include <functional>
#include <memory>

class GraphicObject;

class GraphicObjectTable
{
public:
    static constexpr uint32_t kBucketCount = 9973;

    GraphicObjectTable();
    ~GraphicObjectTable();
    GraphicObjectTable(const GraphicObjectTable&) = delete;
    GraphicObjectTable& operator=(const GraphicObjectTable&) = delete;

    // Enters the id with the object (null: registered without graphic); a present id keeps its
    // place and gets the new object, the old one is released.
    void Set(uint32_t id, GraphicObject* object);
    // Whether the id is registered; object receives its graphic object (null when it has none)
    // and is left alone when the id is absent.
    bool Get(uint32_t id, GraphicObject*& object) const;
    bool Contains(uint32_t id) const;
    // Unregisters the id, releasing its graphic object; false when it was absent.
    bool Remove(uint32_t id);
    void RemoveAll();
    uint32_t GetCount() const;

    // Every entry in table order; the callback must not add or remove entries.
    void ForEach(const std::function<void(uint32_t id, GraphicObject* object)>& visit) const;

private:
    struct Map;
    std::unique_ptr<Map> m_Map;
};
