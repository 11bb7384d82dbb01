/*
 * Answers repeated path queries from a table of earlier results that the mesh creates on its first
 * query with a shape. A query hashes to one slot; if its key, positions, bounds and change counts
 * still match, the call-back is asked its earlier questions again and the stored points become a
 * new path. Otherwise FindPath runs, and its result overwrites the slot.
 */
#include "platform/pathengine/QueryMemo.h"

#include "platform/pathengine/Agent.h"
#include "platform/pathengine/CollisionContext.h"
#include "platform/pathengine/Mesh.h"
#include "platform/pathengine/Path.h"
#include "platform/pathengine/Root.h"
#include "platform/pathengine/Shape.h"

#include <algorithm>
#include <memory>

namespace platform::pathengine
{
namespace
{
uint64_t Mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

uint64_t HashOf(const ScopeKey& key)
{
    return Mix(Mix(Mix(0, key.shape), key.self), key.context);
}

uint64_t HashOf(const cPosition& p)
{
    // The casts through uint32_t keep a negative y from spreading its sign over x: y = -1 fills
    // only the low 32 bits.
    return (uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y)) ^
           (uint64_t(uint32_t(p.cell)) * 0x9e3779b97f4a7c15ULL);
}
} // namespace

ScopeKey KeyOf(const QueryScope& scope)
{
    return {scope.shape ? scope.shape->id() : 0, scope.self ? scope.self->id() : 0,
            scope.context ? scope.context->serial() : 0};
}

// Equality counts as quiet, since a change stamped with the search's own count was already there
// when it ran: for count 7, a last change of 7 passes and 8 fails.
bool Mesh::ContextsQuietSince(const QueryScope& scope, uint64_t count) const
{
    if (m_root->Layout() > count)
        return false;
    if (!scope.context)
        return true;
    if (scope.context->lastChange() > count)
        return false;
    for (const CollisionContext* c : scope.context->included())
        if (c->lastChange() > count)
            return false;
    return true;
}

iPath* Mesh::PathQuery(const QueryScope& scope, const cPosition& start, const cPosition& goal,
                       iQueryCallBack* callBack) const
{
    if (!scope.shape)
        return FindPath(scope, start, goal, callBack);
    if (!m_memo)
        m_memo = std::make_unique<QueryMemo>();
    const ScopeKey key = KeyOf(scope);
    const Box* bounds = scope.context ? scope.context->bounds() : nullptr;
    const uint64_t hash = Mix(Mix(HashOf(key), HashOf(start)), HashOf(goal));
    // The mask keeps the index within 0 to 1023 and needs kPaths to be a power of two. Different
    // queries can share a slot, hence the full comparison below.
    PathAnswer& slot = m_memo->paths[(hash ^ hash >> 31) & (QueryMemo::kPaths - 1)];
    auto sameBounds = [&]
    {
        if (!bounds)
            return !slot.bounded;
        return slot.bounded && slot.bounds.minX == bounds->minX &&
               slot.bounds.minY == bounds->minY && slot.bounds.maxX == bounds->maxX &&
               slot.bounds.maxY == bounds->maxY;
    };
    CallBackRecorder recorder(callBack);
    if (slot.count != 0 && slot.scope == key && slot.start == start && slot.goal == goal &&
        slot.callBack == (callBack != nullptr) && sameBounds() &&
        ContextsQuietSince(scope, slot.count))
    {
        // The search would put the same questions to the call-back for as long as it gives the
        // same answers: they are asked again, and a different answer sends the query to a
        // search that takes the answers given so far as said.
        const uint64_t before = m_root->Changes();
        bool same = true;
        if (callBack)
        {
            const CallBackUse& use = slot.use;
            if (use.askedFrequency)
            {
                const int32_t frequency = callBack->desiredCallBackFrequency();
                recorder.GivenFrequency(frequency);
                same = frequency == use.frequency;
            }
            // With aborts = 3 and stopped set, the expected answers are no, no, yes. A yes at k =
            // 1 is noted as GivenAborts(1, true), so the search hears no, then yes, without the
            // caller being asked twice.
            for (uint64_t k = 0; same && k < use.aborts; ++k)
            {
                const bool answer = callBack->abort();
                if (answer != (use.stopped && k + 1 == use.aborts))
                {
                    recorder.GivenAborts(k, answer);
                    same = false;
                }
                else if (k + 1 == use.aborts)
                    recorder.GivenAborts(k, answer);
            }
        }
        // The call-back is caller code and may itself have changed something, which sends the
        // query to a new search. A stored "no path" is answered with null.
        if (same && m_root->Changes() == before)
            return slot.found ? m_root->NewPath(slot.points.data(), slot.size) : nullptr;
    }
    const uint64_t count = m_root->Changes();
    // The recorder forwards to its caller without a null check, so it is passed on only when there
    // is one.
    iPath* path = FindPath(scope, start, goal, callBack ? &recorder : nullptr);
    const Path* found = AsPath(path);
    if (m_root->Changes() != count || (found && found->points().size() > PathAnswer::kMaxPoints))
    {
        // The call-back changed what the search read, or the path is too long to keep.
        slot.count = 0;
        return path;
    }
    slot.scope = key;
    slot.bounded = bounds != nullptr;
    slot.bounds = bounds ? *bounds : Box{};
    slot.start = start;
    slot.goal = goal;
    slot.callBack = callBack != nullptr;
    slot.count = count;
    slot.use = recorder.use();
    slot.found = found != nullptr;
    slot.size = found ? uint32_t(found->points().size()) : 0;
    if (found)
        std::copy(found->points().begin(), found->points().end(), slot.points.begin());
    return path;
}
} // namespace platform::pathengine
