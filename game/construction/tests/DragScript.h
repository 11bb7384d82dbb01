#pragma once
// Scripted mouse input for the drag-tool tests: each step puts the mouse ground point at a
// point on the ground (its height from the world) and hands the move or the click to the build
// system the way the input handlers do. A script is a list of steps run in order.
//
//   dragtest::Run({dragtest::Click(300, 300), dragtest::Move(900, 300), dragtest::Click(900,
//   300)});
#include "engine/main/NiPoint3.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/world/World.h"

#include <initializer_list>
#include <vector>

namespace dragtest
{
struct Step
{
    enum Kind
    {
        kMove,   // the mouse moves to the point
        kClick,  // the mouse moves to the point and clicks
        kOffMap, // the mouse leaves the ground (no pick point) and moves
    };
    Kind kind = kMove;
    float x = 0.0f;
    float y = 0.0f;
};

inline Step Move(float x, float y)
{
    return Step{Step::kMove, x, y};
}
inline Step Click(float x, float y)
{
    return Step{Step::kClick, x, y};
}
inline Step OffMap()
{
    return Step{Step::kOffMap, 0.0f, 0.0f};
}

// The ground point under (x, y), made the mouse ground point.
inline NiPoint3 PointAt(float x, float y)
{
    float height = 0.0f;
    WORLD().GetHeightAt(x, y, height);
    GRAPHICSYSTEM().m_MouseGroundPoint = {true, x, y, height};
    return NiPoint3(x, y, height);
}

// One step; a click answers what the build system's click answered.
inline bool RunStep(const Step& step)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    if (step.kind == Step::kOffMap)
    {
        GRAPHICSYSTEM().m_MouseGroundPoint = {};
        build.OnMouseMove(NiPoint3(-1.0e6f, -1.0e6f, 0.0f));
        return false;
    }
    const NiPoint3 point = PointAt(step.x, step.y);
    build.OnMouseMove(point);
    return step.kind == Step::kClick ? build.CommitPlacement() : false;
}

inline void Run(std::initializer_list<Step> steps)
{
    for (const Step& step : steps)
        RunStep(step);
}

inline void Run(const std::vector<Step>& steps)
{
    for (const Step& step : steps)
        RunStep(step);
}

// Moves from (x0, y0) to (x1, y1) in the number of equal mouse moves (at least one).
inline std::vector<Step> Drag(float x0, float y0, float x1, float y1, int count)
{
    std::vector<Step> steps;
    if (count < 1)
        count = 1;
    for (int i = 1; i <= count; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        steps.push_back(Move(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t));
    }
    return steps;
}
} // namespace dragtest
