#pragma once
// The need controller ("need") gives animals, visitors and staff their needs. On attach it
// makes NEEDLIST match the "need" + name variables the object has (codes outside 1 to 53 are
// dropped with a console entry); on each update it lets the need being served by the current
// animation rise and wears the object used (NeedSatisfaction), lets every other need fall at
// its own scaled rate, posts the news of an animal's vital needs running low once per
// crossing, and moves NEEDLIST one bubble pass towards urgency order, most urgent first.
//
// Everything per object lives in the object's variables; the controller keeps only its
// settings.
#include "game/ai/AIController.h"
#include "game/ai/NeedTables.h"

#include <array>
#include <cstdint>
#include <vector>

class NeedController : public AIController
{
public:
    static constexpr int32_t kNeedTableSize = 54;
    static constexpr int32_t kAnimTableSize = 1000;
    static constexpr float kRiskLevel = 0.25f;
    // A need below this satisfaction counts one tier more urgent (GetUrgency).
    static constexpr float kUrgencyTier = 0.6f;

    // The controller's settings (every key optional).
    struct Settings
    {
        float needScale = 1.0f;      // "needscale": on the fall of every need
        float speedScale = 1.0f;     // "speedscale": on the rise of a served need
        float trainScale = 1.0f;     // "trainscale": on training progress
        float useScale = 1.0f;       // "usescale": on the wear of used objects
        float donationFactor = 0.2f; // "donationfactor": share of the money given
        std::array<float, kNeedTableSize> scaleNeed;  // "scaleneed" + need name
        std::array<float, kAnimTableSize> exertion;   // "exertion" + animation name
        Settings();
        // The factor of a need code, 1 outside the table.
        float GetScaleNeed(int32_t code) const;
        // The exertion of an animation code, 1 outside the table.
        float GetExertion(int32_t animation) const;
    };

    bool LoadSettings() override;
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr& object) override;
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& object) override;

    const Settings& GetNeedSettings() const { return m_Settings; }
    Settings& GetNeedSettings() { return m_Settings; }

    // The urgency value of a need at a satisfaction: the satisfaction, one tier lower for a
    // need the panels list below 0.6, one more for a nutrition need still below 0.6.
    static float GetUrgency(int32_t code, float satisfaction)
    {
        float value = satisfaction;
        if (NeedTables::IsListedInPanels(code) && value < kUrgencyTier)
            value -= 1.0f;
        if (IsNutritionNeed(code) && value < kUrgencyTier)
            value -= 1.0f;
        return value;
    }
    // Whether need a at satisfaction satA is more urgent than need b at satB.
    static bool IsMoreUrgent(int32_t codeA, float satA, int32_t codeB, float satB)
    {
        return GetUrgency(codeA, satA) < GetUrgency(codeB, satB);
    }
    // Nutrition needs: "water" (16) to "gene" (32).
    static bool IsNutritionNeed(int32_t code) { return code >= 16 && code <= 32; }
    // The satisfaction of the need on the object ("sat" + name), 0 when it has none.
    static float GetSatisfaction(const GameObject& object, int32_t code);

    // The reconcile of the attach on its own.
    static void ReconcileNeeds(GameObject& object);

private:
    // The fall of the needs of the object's list and the ordering pass; served is the need
    // that does not fall.
    void FallAndOrder(const ObjectPtr& object, std::vector<NeedCode>& needs, float days,
                      int32_t animation, int32_t served);

    Settings m_Settings;
};
