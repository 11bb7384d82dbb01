/*
 * Keeps a polygon alive while its caller or a user still needs it, and caches its expansions by
 * query shapes. Deletion waits for both destroy() and the last RemoveUser(), in either order.
 * Expansions are keyed by the query's id and stay until ForgetExpansion() drops them or the shape
 * goes.
 */
#include "platform/pathengine/Shape.h"

#include "platform/pathengine/Root.h"

namespace platform::pathengine
{
Shape::Shape(Root* root, Polygon polygon, uint64_t id)
    : m_root(root), m_polygon(std::move(polygon)), m_id(id)
{
}

int32_t Shape::size() const
{
    return static_cast<int32_t>(m_polygon.v.size());
}

void Shape::vertex(int32_t index, int32_t& x, int32_t& y) const
{
    if (index < 0 || index >= size())
    {
        x = y = 0;
        return;
    }
    x = m_polygon.v[static_cast<size_t>(index)].x;
    y = m_polygon.v[static_cast<size_t>(index)].y;
}

void Shape::destroy()
{
    if (m_released)
        return;
    m_released = true;
    m_root->ForgetShape(*this);
    if (m_users == 0)
        m_root->DeleteShape(this);
}

void Shape::RemoveUser()
{
    // With two users left after destroy(), the first call goes from 2 to 1 and the second deletes
    // the shape.
    if (--m_users == 0 && m_released)
        m_root->DeleteShape(this);
}

const Polygon& Shape::Expanded(const Shape& query) const
{
    for (size_t i = 0; i < m_expanded.size(); ++i)
    {
        if (m_expanded[i].first == query.m_id)
        {
            if (i != 0) // keep the most recent query shape in front
                std::swap(m_expanded[i], m_expanded[0]);
            return *m_expanded[0].second;
        }
    }
    query.m_expandsOthers = true;
    m_expanded.emplace_back(query.m_id,
                            std::make_unique<Polygon>(MinkowskiExpand(m_polygon, query.m_polygon)));
    // The polygons live on the heap, so growth and swaps leave references handed out earlier
    // valid.
    std::swap(m_expanded.back(), m_expanded[0]);
    return *m_expanded[0].second;
}

void Shape::ForgetExpansion(uint64_t queryId)
{
    for (size_t i = 0; i < m_expanded.size(); ++i)
    {
        if (m_expanded[i].first == queryId)
        {
            // An id has at most one entry, since Expanded() adds only on a miss.
            m_expanded.erase(m_expanded.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}
} // namespace platform::pathengine
