/*
 * Times collision queries on a mesh and writes the seconds taken as labelled text lines. The
 * mesh's stored agents go into a temporary context, whose preprocessing is timed first if it holds
 * an agent. Random start and end pairs are then drawn before the clock starts, and the same pairs
 * run through three kinds of query, so that their totals can be compared.
 */
#include "platform/pathengine/TimedQueries.h"

#include "platform/pathengine/PathEngine.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Random.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The queries' times measure the machine's speed: real time, also on the frame clock.
double Seconds(int64_t from, int64_t to)
{
    const int64_t frequency = platform::GetMeasuringClock().Frequency();
    // With 10000000 counts per second, 5000 counts give 0.0005; a frequency of 0 gives 0 instead
    // of a division by zero.
    return frequency > 0 ? double(to - from) / double(frequency) : 0.0;
}

int64_t Now() { return platform::GetMeasuringClock().Counter(); }

void Line(iOutputStream* out, const char* label, double seconds)
{
    char number[32];
    // Six significant digits at most, so the text fits the buffer with room to spare.
    std::snprintf(number, sizeof number, "%g", seconds);
    const std::string text = std::string(label) + number + "\n";
    out->put(text.data(), uint32_t(text.size()));
}
} // namespace

void RunTimedQueries(iMesh* mesh, iShape* shape, int32_t distance, int32_t queryCount,
                     iOutputStream* outputStream)
{
    if (!mesh || !shape || !outputStream)
        return;
    iCollisionContext* context = mesh->newContext();
    for (int32_t i = 0; i < mesh->getNumberOfStoredAgents(); ++i)
        context->addAgent(mesh->getStoredAgent(i));
    if (context->getNumberOfAgents() > 0)
    {
        int64_t t = Now();
        context->updateCollisionPreprocessFor(shape);
        // The elapsed time is computed before Line() runs, so writing the output is not measured.
        Line(outputStream, " updating context preprocess from fresh - ", Seconds(t, Now()));
        context->getAgent(0)->moveTo(mesh->generateRandomPosition());
        // Restarted after the move, so that only the second update is timed.
        t = Now();
        context->updateCollisionPreprocessFor(shape);
        Line(outputStream, " updating context preprocess after moving one agent - ", Seconds(t, Now()));
    }
    // Query pairs: a start where the shape is free, an end on the mesh within the distance.
    const int32_t d = distance > 0 ? distance : 0;
    std::vector<std::pair<cPosition, cPosition>> pairs;
    for (int32_t q = 0; q < queryCount; ++q)
    {
        cPosition start;
        bool found = false;
        for (int32_t attempt = 0; attempt < 1000 && !found; ++attempt)
        {
            start = mesh->generateRandomPosition();
            found = !mesh->testPointCollision(shape, context, start);
        }
        if (!found)
            break; // the mesh is full: no more pairs
        cPosition end;
        for (int32_t attempt = 0; attempt < 1000 && end.cell < 0; ++attempt)
        {
            // For d = 5 the remainder is 0 to 10 and the offset -5 to 5. The distance thus holds
            // per axis, and a diagonal end may lie farther away.
            const int32_t x = start.x + (d > 0 ? platform::CrtRand() % (2 * d + 1) - d : 0);
            const int32_t y = start.y + (d > 0 ? platform::CrtRand() % (2 * d + 1) - d : 0);
            end = mesh->positionFor3DPoint(x, y, 10000000);
        }
        if (end.cell < 0)
            end = start;
        pairs.emplace_back(start, end);
    }
    int64_t t = Now();
    for (const auto& [s, e] : pairs)
        mesh->testLineCollision(shape, context, s, e);
    Line(outputStream, " testLineCollision - ", Seconds(t, Now()));
    t = Now();
    for (const auto& [s, e] : pairs)
    {
        int32_t cell = -1;
        mesh->testLineCollision_XY(shape, context, s, e.x, e.y, cell);
    }
    Line(outputStream, " testLineCollision_XY - ", Seconds(t, Now()));
    double longest = 0.0;
    t = Now();
    for (const auto& [s, e] : pairs)
    {
        const int64_t q = Now();
        int32_t cell = -1;
        // A null result has nothing to release; otherwise the release counts towards both the
        // query's time and the total.
        if (iCollisionInfo* info = mesh->firstCollision(shape, context, s, e.x, e.y, cell))
            info->destroy();
        const double took = Seconds(q, Now());
        if (took > longest)
            longest = took;
    }
    Line(outputStream, " firstCollision - ", Seconds(t, Now()));
    Line(outputStream, " firstCollision max query time - ", longest);
    context->destroy();
}
