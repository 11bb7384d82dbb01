// A search asked again gives what a new search would: every change between two equal searches
// that alters the answer shows in the second one, and the call-back hears the same questions.
#include "PathTestSupport.h"

#include <functional>
#include <vector>

using namespace pathtest;

namespace
{
std::vector<cPosition> PointsOf(iPath* path)
{
    std::vector<cPosition> points;
    for (int32_t k = 0; path && k < path->size(); ++k)
        points.push_back(path->position(k));
    if (path)
        path->destroy();
    else
        points.push_back({0, 0, -2}); // no path
    return points;
}

cPosition Where(iMesh* mesh, int32_t x, int32_t y)
{
    return mesh->positionFor3DPoint(x, y, 10000000);
}

// A walker (in no context) searching along y = 500 of a 1000 × 1000 square, with its own context
// that includes a fixed one, and a square obstacle that the cases place and change.
struct Scene500
{
    iMesh* mesh = nullptr;
    iShape* walkerShape = nullptr;
    iAgent* walker = nullptr;
    iCollisionContext* own = nullptr;
    iCollisionContext* fixed = nullptr;
    iCollisionContext* other = nullptr; // not included at first
    iAgent* blocker = nullptr;
    cPosition goal;
};

cPosition On(const Scene500& s)
{
    return Where(s.mesh, 500, 500);
}
cPosition Off(const Scene500& s)
{
    return Where(s.mesh, 500, 850);
}

class RepeatedSearch : public PathEngineTest
{
protected:
    Scene500 Make()
    {
        Scene500 s;
        s.mesh = Square(100, 10);
        s.walkerShape = Octagon(20);
        Prepare(s.mesh, s.walkerShape);
        s.walker = s.mesh->placeAgent(s.walkerShape, At(s.mesh, 100, 500));
        s.goal = At(s.mesh, 900, 500);
        s.own = s.mesh->newContext();
        s.fixed = s.mesh->newContext();
        s.other = s.mesh->newContext();
        s.own->addIncludedContext(s.fixed);
        iShape* box = Box(40, 40, 0.0);
        Prepare(s.mesh, box);
        s.blocker = s.mesh->placeAgent(box, Off(s));
        return s;
    }
};

TEST_F(RepeatedSearch, EveryChangeBetweenTwoEqualSearchesShows)
{
    struct Case
    {
        const char* name;
        std::function<void(Scene500&)> before, change;
    };
    const std::vector<Case> cases = {
        {"an obstacle moves onto the line", [](Scene500& s) { s.fixed->addAgent(s.blocker); },
         [](Scene500& s) { s.blocker->moveTo(On(s)); }},
        {"an obstacle moves off the line",
         [](Scene500& s)
         {
             s.blocker->moveTo(On(s));
             s.fixed->addAgent(s.blocker);
         },
         [](Scene500& s) { s.blocker->moveTo(Off(s)); }},
        {"an obstacle walks onto the line", [](Scene500& s) { s.own->addAgent(s.blocker); },
         [](Scene500& s)
         {
             iPath* path = s.blocker->findShortestPathTo(nullptr, On(s), nullptr);
             ASSERT_NE(path, nullptr);
             float px = 0.0f, py = 0.0f;
             EXPECT_EQ(s.blocker->advanceAlongPath(path, 10000.0f, nullptr, px, py), nullptr);
             path->destroy();
         }},
        {"an obstacle of a large context moves onto the line",
         [](Scene500& s)
         {
             // Enough agents for the context to keep its squares from search to search.
             for (int32_t i = 0; i < 40; ++i)
                 s.fixed->addAgent(
                     s.mesh->placeAgent(s.walkerShape, Where(s.mesh, 20 + 24 * i, 60)));
             s.fixed->addAgent(s.blocker);
             s.own->updatePathfindingPreprocessFor(s.walkerShape);
         },
         [](Scene500& s) { s.blocker->moveTo(On(s)); }},
        {"an obstacle joins the context", [](Scene500& s) { s.blocker->moveTo(On(s)); },
         [](Scene500& s) { s.own->addAgent(s.blocker); }},
        {"an obstacle leaves the context",
         [](Scene500& s)
         {
             s.blocker->moveTo(On(s));
             s.own->addAgent(s.blocker);
         },
         [](Scene500& s) { s.own->removeAgent(s.blocker); }},
        {"an obstacle is destroyed",
         [](Scene500& s)
         {
             s.blocker->moveTo(On(s));
             s.fixed->addAgent(s.blocker);
         },
         [](Scene500& s) { s.blocker->destroy(); }},
        {"a context is included",
         [](Scene500& s)
         {
             s.blocker->moveTo(On(s));
             s.other->addAgent(s.blocker);
         },
         [](Scene500& s) { s.own->addIncludedContext(s.other); }},
        {"an included context is let go",
         [](Scene500& s)
         {
             s.blocker->moveTo(On(s));
             s.other->addAgent(s.blocker);
             s.own->addIncludedContext(s.other);
         },
         [](Scene500& s) { s.own->removeIncludedContext(s.other); }},
        {"an included context is destroyed",
         [](Scene500& s)
         {
             s.blocker->moveTo(On(s));
             s.other->addAgent(s.blocker);
             s.own->addIncludedContext(s.other);
         },
         [](Scene500& s) { s.other->destroy(); }},
        {"the query bounds shrink", [](Scene500&) {},
         [](Scene500& s) { s.own->setQueryBounds(0, 0, 600, 1000); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene500 s = Make();
        c.before(s);
        const cPosition start = s.walker->getPosition();
        const std::vector<cPosition> first =
            PointsOf(s.walker->findShortestPathTo(s.own, s.goal, nullptr));
        c.change(s);
        const std::vector<cPosition> again =
            PointsOf(s.walker->findShortestPathTo(s.own, s.goal, nullptr));
        // The same search asked of the mesh for the first time: a new search.
        const std::vector<cPosition> fresh =
            PointsOf(s.mesh->findShortestPath(s.walkerShape, s.own, start, s.goal, nullptr));
        EXPECT_NE(first, fresh) << "the change must matter for the case to show anything";
        EXPECT_EQ(again, fresh);
        s.mesh->destroy();
    }
}

TEST_F(RepeatedSearch, TheCallBackHearsTheSameQuestionsAndIsObeyed)
{
    Scene500 s = Make();
    // A wall across the square with a gap at the top: the search looks at many squares.
    iShape* wall = Box(10, 400, 0.0);
    s.fixed->addAgent(s.mesh->placeAgent(wall, At(s.mesh, 500, 400)));
    CountdownCallBack budget;
    budget.frequency = 1;
    budget.countdown = 0; // never stops the search
    const std::vector<cPosition> whole =
        PointsOf(s.walker->findShortestPathTo(s.own, s.goal, &budget));
    const int32_t asked = budget.calls;
    ASSERT_GE(asked, 2) << "the search must be long enough to ask more than once";
    EXPECT_EQ(PointsOf(s.walker->findShortestPathTo(s.own, s.goal, &budget)), whole);
    EXPECT_EQ(budget.calls, 2 * asked);

    // Stopped at its first question, the search answers with the part it found; so does the
    // mesh's own first search of the same question.
    budget.countdown = 1;
    const std::vector<cPosition> part =
        PointsOf(s.walker->findShortestPathTo(s.own, s.goal, &budget));
    EXPECT_EQ(budget.calls, 2 * asked + 1);
    budget.countdown = 1;
    const std::vector<cPosition> fresh = PointsOf(
        s.mesh->findShortestPath(s.walkerShape, s.own, s.walker->getPosition(), s.goal, &budget));
    EXPECT_EQ(budget.calls, 2 * asked + 2);
    EXPECT_NE(part, whole);
    EXPECT_EQ(part, fresh);

    // A later stop: the questions before it are answered as before.
    budget.countdown = 2;
    const std::vector<cPosition> later =
        PointsOf(s.walker->findShortestPathTo(s.own, s.goal, &budget));
    EXPECT_EQ(budget.calls, 2 * asked + 4);
    budget.countdown = 2;
    EXPECT_EQ(PointsOf(s.mesh->findShortestPath(s.walkerShape, s.own, s.walker->getPosition(),
                                                s.goal, &budget)),
              later);
}
} // namespace
