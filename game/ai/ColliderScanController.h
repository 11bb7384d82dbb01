#pragma once
// "colliderscan": tells the path finding which actors are near each other. Every actor keeps
// its current colliders in COLLIDERLIST, and each listed pair has the two agents in each
// other's collision context, so that a path query of one steers around the other. Pairs are
// always symmetric. Each update drops colliders that left the range (measured between the
// POSITIONs in map units) and, after the actor entered a new ground cell, pairs it with the
// actors of the cells around it: the first scan covers the 7 x 7 cells around the actor, later
// ones only the cells more than three cells from the previous scan centre.
#include "game/ai/AIController.h"

#include <cstdint>

// Whether the object exists and has a path-finding agent.
bool HasAgent(const std::shared_ptr<GameObject>& object);

class ColliderScanController : public AIController
{
public:
    // maxRange from "maxrange" (100 without it).
    bool LoadSettings() override;
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& actor) override;
    // Nothing an update does moves an object or changes its flags, so during one walk each
    // object's POSITION and whether it can be paired are read once and remembered.
    void BeginUpdate() override;
    void EndUpdate() override;

    float GetMaxRange() const { return m_MaxRange; }

    // Unpairs the actor from every collider whose POSITION is not closer than the limit (a
    // squared distance) or that has no position; ids of vanished objects are just erased.
    static void PruneColliders(const ObjectPtr& actor, float limit);
    // Pairs a and b both ways unless either has no agent or they are paired already.
    static void AddColliderPair(const ObjectPtr& a, const ObjectPtr& b);
    // Pairs the actor with every other actor standing in the cell.
    static void ScanCell(const ObjectPtr& actor, int32_t cell);
    // The 8r cells of the square ring of radius r around the actor's CELL (its cell for 0).
    static void ScanRing(const ObjectPtr& actor, int32_t r);
    static void FullScan(const ObjectPtr& actor);
    // The cells of the ring of radius r that lie more than three cells from the previous scan
    // centre; false when there was none.
    static bool ScanNewRingCells(const ObjectPtr& actor, int32_t r);
    static void IncrementalScan(const ObjectPtr& actor);

private:
    float m_MaxRange = 100.0f;
    float m_MaxRangeSquared = 10000.0f;
};
