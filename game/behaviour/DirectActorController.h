#pragma once
// The direct actor controller ("directactor") lets the player steer an actor with the keyboard.
// On every AI tick it turns the keys held down into an animation request for the actor that
// each attached object points at (through its interaction partner; a mounted rider steers its
// mount): the keypad walks, turns and runs, the number row plays actions. A held Shift, Ctrl
// or period key selects a table of its own, which holds no animation, so the actor stands.
// The last key of the held list decides. A jump is never cut short.
#include "game/ai/AIController.h"

#include <array>
#include <cstdint>
#include <vector>

class DirectActorController : public AIController
{
public:
    // Each table is indexed by the Windows virtual-key code; codes beyond it select nothing.
    static constexpr int32_t kKeyTableSize = 300;
    // Turn per tick while walking or running left or right, in radians.
    static constexpr float kTurnStep = 0.03f;

    // Subscribes to every tick (once, however often it runs) and fills the key tables; true.
    bool LoadSettings() override;
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    // The steering step for the object on a tick; the event's content is not read. Never
    // consumes the event.
    bool OnEvent(const ObjectPtr& object, const EventData& event) override;

    // The animation the held keys (in press order) ask for; 0 when none.
    int32_t AnimationForKeys(const std::vector<int32_t>& heldKeys) const;

private:
    enum Table : size_t
    {
        Plain,
        Ctrl,
        Shift,
        Period,
        TableCount
    };
    std::array<std::vector<int32_t>, TableCount> m_KeyTables;
};
