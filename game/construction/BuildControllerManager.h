#pragma once
// The five drag-build controllers and the one selected for the build object picked in the
// build menu. The build tools own the manager; they select a controller by the build object's
// tool name ("buildtool") and forward mouse moves (Hover) and clicks (Click) to it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

class BuildController;
class GameObject;

class BuildControllerManager
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    // Controller slots, in the order of their tool names.
    enum Slot : int32_t
    {
        kFence = 0,
        kBridge = 1,
        kCatwalk = 2,
        kWay = 3,
        kRail = 4,
        kCount = 5,
        kNone = 5,
    };

    // Makes the five controllers (CreateBuildController); none is selected.
    BuildControllerManager();
    virtual ~BuildControllerManager();
    BuildControllerManager(const BuildControllerManager&) = delete;
    BuildControllerManager& operator=(const BuildControllerManager&) = delete;

    // The slot of a tool name ("fencetool", "bridgetool", "catwalktool", "waytool",
    // "railtool"); kNone for any other name.
    static int32_t SlotOfTool(const std::string& tool);

    // Selects the controller named by the build object's "buildtool" and keeps the object;
    // without that variable or with another name nothing changes.
    void Select(ObjectPtr buildObject);
    // BuildController::Begin of the selected controller; false without a selection or build
    // object.
    bool Begin();
    // A mouse move: true when a selected controller handled it.
    bool Hover();
    // A click: true (consumed) whenever a controller is selected and there is a build object.
    bool Click();
    // Deactivates the selected controller, selects none and lets the build object go.
    void End();

    int32_t GetSelected() const { return m_Selected; }
    BuildController* GetController(int32_t slot) const;
    BuildController* GetSelectedController() const { return GetController(m_Selected); }
    const ObjectPtr& GetBuildObject() const { return m_BuildObject; }
    // Replaces the controller of a slot (null leaves the slot empty).
    void SetController(int32_t slot, std::unique_ptr<BuildController> controller);

private:
    ObjectPtr m_BuildObject;
    std::array<std::unique_ptr<BuildController>, kCount> m_Controllers;
    int32_t m_Selected = kNone;
};

// The controller of a slot, made for a new manager; null for a slot whose controller does not
// exist (a selected empty slot handles nothing). Defined in BuildControllers.cpp.
std::unique_ptr<BuildController> CreateBuildController(int32_t slot);
