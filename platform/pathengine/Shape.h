#pragma once
// A convex agent shape and its cache of expansions by query shapes. Internal.
#include "platform/pathengine/Geometry.h"
#include "platform/pathengine/PathEngine.h"

#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace platform::pathengine
{
class Root;

class Shape final : public iShape
{
public:
    Shape(Root* root, Polygon polygon, uint64_t id);

    int32_t size() const override;
    void vertex(int32_t index, int32_t& x, int32_t& y) const override;
    void destroy() override;

    const Polygon& polygon() const { return m_polygon; }
    uint64_t id() const { return m_id; }
    bool released() const { return m_released; }
    // This shape (as an obstacle) expanded by the query shape; cached by the query's id.
    const Polygon& Expanded(const Shape& query) const;
    void ForgetExpansion(uint64_t queryId);
    // Whether any shape was ever expanded by this one (only then do others cache it).
    bool ExpandsOthers() const { return m_expandsOthers; }

    // Agents keep the shape alive after the caller has destroyed it.
    void AddUser() { ++m_users; }
    void RemoveUser();

    std::list<Shape*>::iterator entry; // in the root's list

private:
    Root* m_root;
    Polygon m_polygon;
    uint64_t m_id;
    int32_t m_users = 0;
    bool m_released = false;
    mutable bool m_expandsOthers = false;
    mutable std::vector<std::pair<uint64_t, std::unique_ptr<Polygon>>> m_expanded;
};

// The library object behind an interface pointer (null stays null).
inline Shape* AsShape(iShape* s) { return static_cast<Shape*>(s); }
inline const Shape* AsShape(const iShape* s) { return static_cast<const Shape*>(s); }
} // namespace platform::pathengine
