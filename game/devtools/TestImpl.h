#pragma once
// The process-wide key and mouse commands: the always-on play controls (picking, placing,
// rotating, deleting and deselecting with the mouse, pause on space, undo and redo, build size,
// the screenshot and the focus animation) and two developer groups that "custom.def" in the init
// folder switches on (the word "marlovy": consoles, render switches, tuning dialogs, global
// factors, music, lighting, statistics, path-finding tests, level shots; "tobra41": the level
// editor key). Every command is a handler of the event system named "TestImpl::<command>".
#include "game/devtools/PlayCommandTargets.h"
#include "game/devtools/TuningDialogs.h"
#include "game/shell/EventData.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TestImpl
{
public:
    // One registration with the event system.
    struct Binding
    {
        const char* name;
        bool (TestImpl::*command)(EventData);
        int32_t kind;
        int32_t key;
        int32_t modifier;
        uint16_t divisor;
        uint16_t level;
    };
    // The always-on table (its first row is registered by Initialize, the rest after the GUI)
    // and the two developer groups.
    static const std::vector<Binding>& AlwaysOnBindings();
    static const std::vector<Binding>& DeveloperBindings();
    static const std::vector<Binding>& EditorBindings();
    // The group words of "custom.def".
    static constexpr const char* kDeveloperWord = "marlovy";
    static constexpr const char* kEditorWord = "tobra41";

    TestImpl();
    virtual ~TestImpl();
    TestImpl(const TestImpl&) = delete;
    TestImpl& operator=(const TestImpl&) = delete;

    // The deselect binding; always true.
    bool Initialize();
    // The other always-on bindings, then the groups "custom.def" of the init folder switches
    // on; always true, also without the file.
    bool InitializeAfterGUI();
    // Closes the dialogs and removes every binding made; harmless when run again.
    void Terminate();
    bool IsDeveloperGroupOn() const { return m_DeveloperGroup; }
    bool IsEditorGroupOn() const { return m_EditorGroup; }

    // The systems the commands act on (the game's own unless a test put others in place).
    void SetTargets(std::unique_ptr<PlayCommandTargets> targets);
    PlayCommandTargets& Targets() { return *m_Targets; }

    // The quit question ("QuitApplication" of the language folder "Error" under the caption
    // "Warning"; Yes, No and Cancel): Yes asks the application to quit. False.
    bool QuitApplication(EventData event);
    // A picture with the GUI (fourth word 0) or of the scene alone, and the "photo" sound.
    bool TakeScreenShot(EventData event);

    // Selection and placement.
    bool Deselect(EventData event);
    bool SelectObject(uint32_t id, bool keepPanels);
    bool OnMouseLPress(EventData event);
    bool OnMouseLRelease(EventData event);
    bool OnMouseMove(EventData event);
    bool RotateBuildObject(EventData event);
    bool Delete(EventData event);
    bool IsRotationAnchored() const { return m_RotationAnchored; }
    // Calls of Deselect so far, gated ones included.
    int32_t m_DeselectCount = 0;

    // The other always-on commands.
    bool Undo(EventData event);
    bool Redo(EventData event);
    bool ToggleGameTime(EventData event);
    bool IncBuildSize(EventData event);
    bool DecBuildSize(EventData event);
    bool AnimateFocus(EventData event);
    bool RotateBuildObjectLeft(EventData event);
    bool RotateBuildObjectRight(EventData event);

    // Developer group commands.
    bool TakeLevelShot(EventData event);
    bool ToggleConsole(EventData event);
    bool ToggleProfileConsole(EventData event);
    bool ToggleWireframe(EventData event);
    bool ToggleDebug(EventData event);
    bool ToggleShadow(EventData event);
    bool ToggleFog(EventData event);
    bool ToggleUpdate(EventData event);
    bool ToggleGround(EventData event);
    bool ToggleWater(EventData event);
    bool ToggleSkydome(EventData event);
    bool ToggleWeatherAnim(EventData event);
    bool ToggleDetailStage(EventData event);
    bool ToggleColorDlg(EventData event);
    bool TogglePostProcessDlg(EventData event);
    bool ToggleWaterDlg(EventData event);
    bool IncGlobalLOD(EventData event);
    bool DecGlobalLOD(EventData event);
    bool IncGlobalDecay(EventData event);
    bool DecGlobalDecay(EventData event);
    bool IncGlobalScale(EventData event);
    bool DecGlobalScale(EventData event);
    bool IncGlobalFog(EventData event);
    bool DecGlobalFog(EventData event);
    bool PlayNextMusic(EventData event);
    bool StopMusic(EventData event);
    bool InvokeFlash(EventData event);
    bool UpdateLight(EventData event);
    bool ViewFramerate(EventData event);
    bool ResetStatistics(EventData event);
    bool SaveGroundMesh(EventData event);
    bool Benchmark(EventData event);
    bool Reload(EventData event);
    bool StressTest(EventData event);
    bool ToggleLevelEditor(EventData event);

    bool IsDetailStageOn() const { return m_DetailStage; }
    CColorDialog* GetColorDialog() const { return m_ColorDialog.get(); }
    CPostProcessDialog* GetPostProcessDialog() const { return m_PostProcessDialog.get(); }
    CWaterDialog* GetWaterDialog() const { return m_WaterDialog.get(); }

private:
    void Register(const Binding& binding);
    void GroundClick(const EventData& event);
    template <class Dialog>
    bool ToggleDialog(std::unique_ptr<Dialog>& member, bool (TestImpl::*toggle)(EventData));

    std::unique_ptr<PlayCommandTargets> m_Targets;
    std::unique_ptr<CColorDialog> m_ColorDialog;
    std::unique_ptr<CPostProcessDialog> m_PostProcessDialog;
    std::unique_ptr<CWaterDialog> m_WaterDialog;
    // What Initialize and InitializeAfterGUI registered: name and kind.
    std::vector<std::pair<std::string, int32_t>> m_Registered;
    bool m_DeveloperGroup = false;
    bool m_EditorGroup = false;
    bool m_RotationAnchored = false;
    int32_t m_RotationAnchorY = 0;
    bool m_DetailStage = true;
};

TAMBER_DECLARE_SYSTEM(TEST, TestImpl)
