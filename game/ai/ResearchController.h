#pragma once
// "research": breeding research in the research buildings. While a building is open and its
// research switched on (RESEARCHACTIVATE, not RESEARCHSTOP), each update takes up to GENE genes
// from the zoo's gene stock and counts RESEARCHPROGRESS down by what it took; the update after
// the one that reached 0 finishes the research and creates the bred animal (RESEARCHNAME of
// RESEARCHFOLDER, male when RESEARCHMALE) at the building, indoors, as a hatched young rather
// than an egg, with the building as its interactor, and posts the news "breed". The player's
// panels start and stop a research; a stopped research is kept off here.
#include "game/ai/AIController.h"

class ResearchController : public AIController
{
public:
    // Condition codes of the building: consuming genes, and finished.
    static constexpr int32_t kResearching = 7;
    static constexpr int32_t kIdle = 0;

    bool LoadSettings() override { return true; }
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& building) override;

private:
    // Takes this update's genes and counts the progress down.
    static void Consume(GameObject& building);
    // Ends the research and creates the bred animal.
    static void Complete(const ObjectPtr& building);
};
