#pragma once
// Paths and collision results: plain data that outlive the mesh they came from. Internal.
#include "platform/pathengine/PathEngine.h"

#include <algorithm>
#include <vector>

namespace platform::pathengine
{
class Agent;
class Root;

class Path final : public iPath
{
public:
    explicit Path(Root* root);

    // The points become these. The path's own array is kept when it has room, and grows in
    // large steps when it has not: a path given back is handed out again for paths of other
    // lengths, so an array cut to each length would be replaced time and again.
    void Assign(const cPosition* points, size_t count)
    {
        if (count > m_points.capacity())
            m_points.reserve(std::max({count, 2 * m_points.capacity(), kFirstCapacity}));
        m_points.assign(points, points + count);
    }

    int32_t size() const override;
    cPosition position(int32_t pointIndex) const override;
    uint32_t getLength() const override;
    void destroy() override;

    std::vector<cPosition>& points() { return m_points; }
    const std::vector<cPosition>& points() const { return m_points; }

    size_t slot = 0; // in the root's list of the paths held

private:
    static constexpr size_t kFirstCapacity = 32;

    Root* m_root;
    std::vector<cPosition> m_points;
};

class CollisionInfo final : public iCollisionInfo
{
public:
    explicit CollisionInfo(Root* root);

    void Set(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Agent* agent)
    {
        m_line[0] = x0;
        m_line[1] = y0;
        m_line[2] = x1;
        m_line[3] = y1;
        m_agent = agent;
    }

    void getCollidingLine(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const override;
    iAgent* getCollidingAgent() const override;
    void destroy() override;

    Agent* agent() const { return m_agent; }
    void ForgetAgent() { m_agent = nullptr; }

    size_t slot = 0; // in the root's list of the results held

private:
    Root* m_root;
    int32_t m_line[4] = {};
    Agent* m_agent = nullptr;
};

inline Path* AsPath(iPath* p) { return static_cast<Path*>(p); }
inline const Path* AsPath(const iPath* p) { return static_cast<const Path*>(p); }
} // namespace platform::pathengine
