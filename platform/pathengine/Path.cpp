/*
 * Answers queries on finished paths and collision results, which hold their own data; destroy()
 * hands the object back to the root in m_root, so the root must outlive it.
 */
#include "platform/pathengine/Path.h"

#include "platform/pathengine/Agent.h"
#include "platform/pathengine/Root.h"

#include <cmath>

namespace platform::pathengine
{
Path::Path(Root* root) : m_root(root) {}

int32_t Path::size() const
{
    return static_cast<int32_t>(m_points.size());
}

cPosition Path::position(int32_t pointIndex) const
{
    if (pointIndex < 0 || pointIndex >= size())
        return cPosition{};
    return m_points[static_cast<size_t>(pointIndex)];
}

uint32_t Path::getLength() const
{
    double length = 0.0;
    for (size_t i = 1; i < m_points.size(); ++i)
    {
        // Converting to double before subtracting keeps far-apart coordinates from overflowing
        // int32_t.
        const double dx = double(m_points[i].x) - m_points[i - 1].x;
        const double dy = double(m_points[i].y) - m_points[i - 1].y;
        length += std::sqrt(dx * dx + dy * dy);
    }
    // Longer paths saturate at the largest uint32_t; a path of no points or one has length 0.
    if (length >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(std::lround(length));
}

void Path::destroy()
{
    m_root->DeletePath(this);
}

CollisionInfo::CollisionInfo(Root* root) : m_root(root) {}

void CollisionInfo::getCollidingLine(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const
{
    x0 = m_line[0];
    y0 = m_line[1];
    x1 = m_line[2];
    y1 = m_line[3];
}

iAgent* CollisionInfo::getCollidingAgent() const
{
    return m_agent;
}

void CollisionInfo::destroy()
{
    m_root->DeleteCollisionInfo(this);
}
} // namespace platform::pathengine
