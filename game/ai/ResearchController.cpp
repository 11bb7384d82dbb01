/*
 * Advances a building's breeding research by one step per update and turns a finished one into an
 * animal. The building's own variables hold the whole state, and UpdateObject picks the step from
 * them: reset when stopped, Consume while progress is not 0, Complete once it is. The gene stock
 * is shared, so buildings updated earlier can leave less for later ones. The build panels are
 * refreshed after each of these steps, but not for a closed or inactive building.
 */
#include "game/ai/ResearchController.h"

#include "game/ai/AnimalAgeController.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationVariables.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/hud/FrontEndImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <string>

namespace
{
constexpr int64_t kDaysPerYear = 360;
} // namespace

void ResearchController::UpdateObject(const ObjectPtr& building)
{
    if (!building || BUILDSYSTEM().IsHeldForPlacement(building->GetId()))
        return;
    GameObject& o = *building;
    // A building without the OPEN flag counts as closed.
    if (!o.GetBoolVariable(OPEN))
        return;
    if (o.GetBoolVariable(RESEARCHSTOP))
    {
        navvar::SetBool(o, RESEARCHACTIVATE, false);
        navvar::SetFloat(o, RESEARCHPROGRESS, 0.0f);
    }
    else if (!o.GetBoolVariable(RESEARCHACTIVATE))
        return;
    // One step per update: the research completes on the update after the one that took the
    // last genes.
    else if (navvar::GetFloat(o, RESEARCHPROGRESS) != 0.0f)
        Consume(o);
    else
        Complete(building);
    FRONTEND().RefreshBuildPanels();
}

void ResearchController::Consume(GameObject& building)
{
    EcoSimImpl& eco = ECOSIM();
    const float perUpdate = navvar::GetFloat(building, GENE);
    const double stock = eco.GetGeneAccount();
    // An empty stock gives a take of 0, so the research waits without losing progress.
    const float take =
        stock < static_cast<double>(perUpdate) ? static_cast<float>(stock) : perUpdate;
    const float left = navvar::GetFloat(building, RESEARCHPROGRESS) - take;
    // Progress must land on exactly 0, because UpdateObject takes anything else as unfinished.
    // From 5 with GENE 2 it runs 3, 1, 0, and the last step still takes the full 2; the fourth
    // update completes.
    navvar::SetFloat(building, RESEARCHPROGRESS, left > 0.0f ? left : 0.0f);
    eco.ConsumeGene(take);
    if (building.GetConditionCode() != kResearching)
        building.SetConditionCode(kResearching);
}

void ResearchController::Complete(const ObjectPtr& building)
{
    GameObject& o = *building;
    // The research is closed before the animal is created, so a failed creation is not tried again
    // on the next update.
    navvar::SetBool(o, RESEARCHSTOP, true);
    navvar::SetBool(o, RESEARCHACTIVATE, false);
    o.SetConditionCode(kIdle);
    navvar::SetFloat(o, RESEARCHPROGRESS, 0.0f);

    const NiPoint3 at = navvar::GetVec3(o, TRANSLATION);
    const float heading = navvar::GetVec3(o, ROTATION).z;
    const int16_t sex = o.GetBoolVariable(RESEARCHMALE) ? 1 : 0;
    const uint32_t id = BuildTools::CreateObject(navvar::GetString(o, RESEARCHNAME),
                                                 navvar::GetString(o, RESEARCHFOLDER), at, heading,
                                                 sex, false, false);
    if (id == 0)
        return;
    BuildTools::FinishPlacement(id, false);
    ObjectPtr animal;
    if (!GAMEOBJECTMANAGER().GetObjectPtr(id, animal) || !animal)
        return;
    GameObject& bred = *animal;
    navvar::SetBool(bred, INDOOR, true);
    bool found = false;
    const int32_t hatch = bred.FindLongVariable(DURATIONHATCH, found);
    // An animal without a hatching time skips this block and keeps the age it was created with.
    if (found && hatch > 0)
    {
        // Old enough to have hatched long ago: a bred animal does not start as an egg.
        if (int64_t* life = bred.FindInt64Variable(LIFECOUNT))
            *life = static_cast<int64_t>(hatch) * kDaysPerYear * GLOBALDATE().GetTicksPerDay();
        // This must follow the write to LIFECOUNT so that it works with the new age.
        AnimalAgeController::UpdateMorphState(animal);
    }
    navvar::SetObjectId(bred, INTERACTORID, static_cast<int32_t>(o.GetId()));
    // The news names the building, not the animal, and is posted only once the animal exists.
    MESSAGESYSTEM().AddMessage(u"breed", o.GetId(), false,
                               o.FindWStringVariable(OBJECTNAME, found));
}
