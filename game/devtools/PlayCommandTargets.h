/*
 * Lets commands question and drive the build, focus, panel, AI and developer systems without
 * including the header of any of them. Everything crosses the interface as plain values: object
 * ids, strings, numbers and the small GroundPoint. Queries and actions are separate calls, so a
 * command can read the state it needs, decide, and then act. Simple developer switches are not
 * methods of their own but values of DevCall, which all go through RunDeveloperCall.
 */
#pragma once
// The systems the play and developer commands of TestImpl act on, behind one interface: the
// commands decide what runs and in which order, these calls do the work. GamePlayCommandTargets
// is the game's own set; the tests put a recorder in its place.
#include <cstdint>
#include <string>

// The developer commands that only hand a switch or a step to another system.
enum class DevCall : int32_t
{
    // The values run from 0 here to 29 for ToggleLevelEditor and serve as indexes in DevCallName.
    // A new enumerator therefore needs its name at the same position in that table, and a case in
    // RunDeveloperCall.
    ToggleConsole,
    ToggleWireframe,
    ToggleDebug,
    ToggleShadow,
    ToggleFog,
    ToggleUpdate,
    ToggleGround,
    ToggleWater,
    ToggleSkydome,
    ToggleWeatherAnim,
    // Each Inc and Dec pair shares one case in RunDeveloperCall, which tells the direction by
    // comparing with the Inc value.
    IncGlobalLOD,
    DecGlobalLOD,
    IncGlobalDecay,
    DecGlobalDecay,
    IncGlobalScale,
    DecGlobalScale,
    IncGlobalFog,
    DecGlobalFog,
    PlayNextMusic,
    StopMusic,
    FlipPostProcessTargetSize,
    InvokeFlash,
    UpdateLight,
    ViewFramerate,
    SaveGroundMesh,
    Benchmark,
    StressTest,
    TakeLevelShot,
    Reload,
    ToggleLevelEditor,
};
// Returns a string literal, never null and not to be freed; a value outside the enum gives "?".
const char* DevCallName(DevCall call);

// Apart from the destructor every method is pure virtual, so a call added here has to be added to
// each implementation as well, or that class can no longer be created.
class PlayCommandTargets
{
public:
    struct GroundPoint
    {
        // Says whether the coordinates mean anything. A default point is 0, 0, 0 with valid false,
        // which must not be mistaken for the real position at the origin.
        bool valid = false;
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    // Virtual so that an implementation can be destroyed through a pointer to this interface.
    virtual ~PlayCommandTargets() = default;

    // Application and main GUI.
    virtual bool InGame() = 0;
    virtual bool IsGameGUIActive() = 0;
    virtual bool IsPaused() = 0;
    virtual void PauseGame() = 0;
    virtual void ResumeGame() = 0;
    virtual bool IsDebugOption() = 0;

    // Build system: mode 0 none, 1 the held object turns with the mouse, 2 ended by the next
    // click or deselect.
    virtual int32_t GetBuildMode() = 0;
    virtual void SetBuildMode(int32_t mode) = 0;
    virtual uint32_t GetCarriedObject() = 0;
    // Only answers the question; DropCarriedObject is the call that puts the object down.
    virtual bool CanSetDownCarriedObject(uint32_t id) = 0;
    virtual void DropCarriedObject() = 0;
    virtual uint32_t GetSelectedBuildObject() = 0;
    virtual std::string GetBuildToolName() = 0;
    // Empty while nothing is being built; "terraform" and "ground" for ground work.
    virtual std::string GetBuildActionName() = 0;
    virtual void EndBuildAction() = 0;
    virtual void SetTerraformLEMode(bool on) = 0;
    // Has no effect in the game's own set, so a command must not count on anything being cleared
    // by it. The same holds for BeginGroundStroke and FinishToolAction.
    virtual void ResetGroundAction() = 0;
    virtual void SetReferenceHeight(float height) = 0;
    virtual void BeginGroundStroke() = 0;
    virtual void CompleteBuildAction() = 0;
    // Belongs after CompleteBuildAction, as the game's version checks whether the chosen item can
    // still be paid for.
    virtual void OnBuildActionCompleted() = 0;
    virtual void FinishToolAction() = 0;
    // The valid flag is not tested by the game's version, so check it before calling.
    virtual void MoveBuildObject(const GroundPoint& point) = 0;
    virtual void RotateBuildObject(float angle) = 0;
    virtual void ChangeBuildSize(bool grow) = 0;
    virtual void DeleteSelection() = 0;
    virtual void SelectGroundCell(float x, float y) = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;

    // Game objects.
    virtual bool ObjectExists(uint32_t id) = 0;
    // False for an unknown id too.
    virtual bool ObjectFlag(uint32_t id, int32_t variable) = 0;
    virtual std::string ObjectName(uint32_t id) = 0;
    virtual void OnObjectSelected(const std::u16string& name) = 0;

    // Graphics, focus and the cursor.
    virtual GroundPoint CursorGroundPoint() = 0;
    // Returns 0 for negative coordinates, which the other calls read as no object.
    virtual uint32_t PickObject(int32_t x, int32_t y) = 0;
    virtual void LastCursorPosition(int32_t& x, int32_t& y) = 0;
    virtual uint32_t FocusedObject() = 0;
    // Short form of SetFocusedObject with the arrow shown.
    virtual void FocusObject(uint32_t id) = 0;
    virtual void SetFocusColor(float r, float g, float b, float a) = 0;
    virtual void SetFocusedObject(uint32_t id, bool showArrow) = 0;
    virtual void SetFocusTexture(const std::string& name) = 0;
    virtual void AnimateFocus(float time) = 0;

    // Panels and menus.
    virtual void ClosePhotoAlbum() = 0;
    virtual bool ObjectInfoShowsNothing() = 0;
    virtual bool ObjectInfoInActionMode() = 0;
    virtual void CloseAllCategories() = 0;
    virtual void CloseSubMenus() = 0;
    virtual void CloseObjectInfo() = 0;
    virtual void ResetPieMenu() = 0;
    virtual void UncheckListingLines() = 0;
    // The game's version passes an unknown id on to the panel with an empty name and folder, so
    // check ObjectExists first where that matters.
    virtual void ShowObjectInfo(uint32_t id) = 0;
    virtual void ShowCell(float x, float y) = 0;
    virtual void BrowserSetGameObject(uint32_t id) = 0;
    virtual void EditorListSelectObject(uint32_t id) = 0;

    // Level editor and AI.
    virtual bool IsEditorActive() = 0;
    // The actor comes first and the target second, here and in Interact. Both are plain ids, so
    // the compiler does not catch a swapped pair.
    virtual bool CanInteract(uint32_t actor, uint32_t target) = 0;
    virtual bool Interact(uint32_t actor, uint32_t target) = 0;
    // Reports nothing back; an unknown actor is ignored.
    virtual void SendActorTo(uint32_t actor, const GroundPoint& point) = 0;

    // Screenshot and its sound.
    virtual void RequestScreenshot(bool withGUI) = 0;
    // Not part of RequestScreenshot: a command that wants the sound has to make both calls.
    virtual void PlayPhotoSound() = 0;

    // Developer commands.
    virtual bool IsProfileConsoleVisible() = 0;
    virtual void ShowProfileConsole(bool show) = 0;
    virtual void ResetStatistics() = 0;
    virtual void WriteMemoryLog(const std::string& file) = 0;
    // Sets the lens flare, the radar map redraw, the weather drawing and the cell partition
    // updates together to the same value.
    virtual void SetDetailStage(bool on) = 0;
    virtual void RunDeveloperCall(DevCall call) = 0;
};

// The game's systems.
class GamePlayCommandTargets : public PlayCommandTargets
{
public:
    // The override on each method makes the compiler reject a signature that no longer matches the
    // interface. The class has no data members, so one instance behaves like another.
    bool InGame() override;
    bool IsGameGUIActive() override;
    bool IsPaused() override;
    void PauseGame() override;
    void ResumeGame() override;
    bool IsDebugOption() override;
    int32_t GetBuildMode() override;
    void SetBuildMode(int32_t mode) override;
    uint32_t GetCarriedObject() override;
    bool CanSetDownCarriedObject(uint32_t id) override;
    void DropCarriedObject() override;
    uint32_t GetSelectedBuildObject() override;
    std::string GetBuildToolName() override;
    std::string GetBuildActionName() override;
    void EndBuildAction() override;
    void SetTerraformLEMode(bool on) override;
    void ResetGroundAction() override;
    void SetReferenceHeight(float height) override;
    void BeginGroundStroke() override;
    void CompleteBuildAction() override;
    void OnBuildActionCompleted() override;
    void FinishToolAction() override;
    void MoveBuildObject(const GroundPoint& point) override;
    void RotateBuildObject(float angle) override;
    void ChangeBuildSize(bool grow) override;
    void DeleteSelection() override;
    void SelectGroundCell(float x, float y) override;
    void Undo() override;
    void Redo() override;
    bool ObjectExists(uint32_t id) override;
    bool ObjectFlag(uint32_t id, int32_t variable) override;
    std::string ObjectName(uint32_t id) override;
    void OnObjectSelected(const std::u16string& name) override;
    GroundPoint CursorGroundPoint() override;
    uint32_t PickObject(int32_t x, int32_t y) override;
    void LastCursorPosition(int32_t& x, int32_t& y) override;
    uint32_t FocusedObject() override;
    void FocusObject(uint32_t id) override;
    void SetFocusColor(float r, float g, float b, float a) override;
    void SetFocusedObject(uint32_t id, bool showArrow) override;
    void SetFocusTexture(const std::string& name) override;
    void AnimateFocus(float time) override;
    void ClosePhotoAlbum() override;
    bool ObjectInfoShowsNothing() override;
    bool ObjectInfoInActionMode() override;
    void CloseAllCategories() override;
    void CloseSubMenus() override;
    void CloseObjectInfo() override;
    void ResetPieMenu() override;
    void UncheckListingLines() override;
    void ShowObjectInfo(uint32_t id) override;
    void ShowCell(float x, float y) override;
    void BrowserSetGameObject(uint32_t id) override;
    void EditorListSelectObject(uint32_t id) override;
    bool IsEditorActive() override;
    bool CanInteract(uint32_t actor, uint32_t target) override;
    bool Interact(uint32_t actor, uint32_t target) override;
    void SendActorTo(uint32_t actor, const GroundPoint& point) override;
    void RequestScreenshot(bool withGUI) override;
    void PlayPhotoSound() override;
    bool IsProfileConsoleVisible() override;
    void ShowProfileConsole(bool show) override;
    void ResetStatistics() override;
    void WriteMemoryLog(const std::string& file) override;
    void SetDetailStage(bool on) override;
    void RunDeveloperCall(DevCall call) override;
};
