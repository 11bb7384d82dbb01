#pragma once
// "plantenvironment": judges where a plant grows. Each update computes the partial
// satisfactions the plant's object file declares: SATGROUND (ground hardness against
// MINGROUNDHARDNESS / MAXGROUNDHARDNESS, SOFTGROUND for too soft), SATTEMPERATURE (the simulated
// weather's temperature against MINTEMPERATURE / MAXTEMPERATURE, chilled by ground cover for a
// warmth-needing plant, relieved by a heat radiator or cooling unit whose square covers the
// plant's cell; LOWTEMPERATURE for too cold), SATIRRIGATION (the irrigation of its ground cell)
// and SATWATERDEPTH (the water at the plant against MINWATERDEPTH / MAXWATERDEPTH, with
// LOWWATERDEPTH and HIGHWATERDEPTH), and combines them into SATISFACTION:
//   (0.75 + 0.25 ground) (0.75 + 0.25 temperature) (0.75 + 0.25 irrigation) (0.9 + 0.1 depth),
// each factor only for a partial satisfaction the plant has. Nothing is written to a variable
// the plant lacks.
#include "game/ai/AIController.h"

class CPlantEnvironmentController : public AIController
{
public:
    void UpdateObject(const ObjectPtr& object) override;

    void UpdateGround(GameObject& plant) const;
    void UpdateTemperature(GameObject& plant) const;
    void UpdateIrrigation(GameObject& plant) const;
    void UpdateWaterDepth(GameObject& plant) const;
    void UpdateSatisfaction(GameObject& plant) const;
};
