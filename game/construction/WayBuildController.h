#pragma once
// Draws visitor paths ("ways"): a way is not a chain of objects but the way surface painted on
// the world cells that the route from the start point to the cursor passes. Every mouse move
// shows the surface on those cells through the terraform system's surface preview; a click
// keeps them (charging only the cells that change) and the next stretch starts where the last
// one ended. Two pins of the object file "cursor" ("start" and "end") mark the stretch.
#include "game/construction/BuildController.h"

#include <cstdint>
#include <string>

class WayBuildController : public BuildController
{
public:
    // The way surface (the terraform paint tool never repaints it).
    static constexpr int32_t kWaySurface = 8;
    // Length of each advance along the route while painting.
    static constexpr float kPaintStep = 50.0f;

    WayBuildController() = default;
    ~WayBuildController() override;

    bool Start(ObjectPtr buildObject) override;
    bool Preview(ObjectPtr buildObject) override;
    bool Commit(ObjectPtr buildObject) override;
    bool Stop() override;

    // Creates a pin of the object file "cursor" at the position and height; 0 (logged) when
    // the item is missing.
    uint32_t CreatePin(const std::string& item, const cPosition& position, float height);
    // The build object's DIMENSION y := the terraform brush's second half size.
    void SetWidth(const ObjectPtr& buildObject);

    uint32_t GetStartPin() const { return m_StartPin; }
    uint32_t GetEndPin() const { return m_EndPin; }

private:
    // Puts the pin at the build object's POSITION and height.
    static void MovePin(uint32_t pin, const ObjectPtr& buildObject);
    static void DestroyPin(uint32_t& pin);

    uint32_t m_StartPin = 0;
    uint32_t m_EndPin = 0;
};
