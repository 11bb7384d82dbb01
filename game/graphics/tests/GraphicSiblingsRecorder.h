/*
 * Stands in for the sibling systems by turning each call into a line of text in a shared log. The
 * test owns the log, hands it to the recorder and reads the order of calls from it afterwards. It
 * can also steer the answers: names in the failing set make their call return false, and the
 * ground ray reports whatever hit is stored there.
 */
#pragma once
// A stand-in for the graphic system's sibling systems: it writes every call into a list and
// fails the calls named in a set.
#include "game/graphics/GraphicSiblings.h"

#include "engine/main/NiPoint3.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace graphicstest
{
struct SiblingLog
{
    std::vector<std::string> calls;
    std::set<std::string> failing;
    bool groundHit = false;
    NiPoint3 groundPoint{0.0f, 0.0f, 0.0f};

    // The calls from the first one named, on.
    std::vector<std::string> From(const std::string& first) const
    {
        // Starts at the first match even if the call occurs again later; a call that was not made
        // gives an empty list.
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == first)
                return {calls.begin() + static_cast<std::ptrdiff_t>(i), calls.end()};
        return {};
    }
};

class SiblingsRecorder : public GraphicSiblings
{
public:
    explicit SiblingsRecorder(SiblingLog& log) : m_Log(log) {}

    bool Run(Call call) override { return Note(NameOf(call)); }
    void SetPlantWindStrength(float strength) override
    {
        std::ostringstream text;
        text << "PLANTS_WIND " << strength;
        m_Log.calls.push_back(text.str());
    }
    bool InitializePlants(const std::string& windUsage, bool treesAfterWater, bool grass,
                          bool grassAnimation) override
    {
        std::ostringstream text;
        // The three switches print as digits, so true, false, true ends the line in "101".
        text << "PLANTS_INITIALIZE " << windUsage << ' ' << treesAfterWater << grass
             << grassAnimation;
        m_Log.calls.push_back(text.str());
        return !m_Log.failing.count("PLANTS_INITIALIZE");
    }
    void UpdatePlants(float time) override
    {
        std::ostringstream text;
        text << "PLANTS_UPDATE " << time;
        m_Log.calls.push_back(text.str());
    }
    void Set(Switch which, bool on) override
    {
        m_Log.calls.push_back(std::string(NameOf(which)) + (on ? " on" : " off"));
    }
    bool IntersectGround(const NiPoint3&, const NiPoint3&, NiPoint3& point) override
    {
        m_Log.calls.push_back("GROUND_RAY");
        // On a miss the caller's point keeps its value.
        if (m_Log.groundHit)
            point = m_Log.groundPoint;
        return m_Log.groundHit;
    }
    void UpdateGroundViewer(NiCamera*) override { m_Log.calls.push_back("GROUNDVIEWER_UPDATE"); }

private:
    bool Note(const char* name)
    {
        // Written down before the result is looked up, so a failing call appears in the log too.
        m_Log.calls.push_back(name);
        return !m_Log.failing.count(name);
    }

    // Held by reference, so the log must outlive the recorder.
    SiblingLog& m_Log;
};
} // namespace graphicstest
