/*
 * Answers the play commands' queries from plain public fields and turns their actions into lines
 * of text, so a test can set up a situation, run a command and compare the exact sequence of
 * calls. Actions go through Rec, which appends to a log that the test owns. The two halves are not
 * connected: recording PauseGame or SetBuildMode leaves paused and buildMode as they were, so a
 * test that needs the new state must set the field itself.
 */
#pragma once
// A stand-in for the systems the play commands call: answers from its fields and records every
// call that acts, in order.
#include "game/devtools/PlayCommandTargets.h"

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

struct RecordingTargets : PlayCommandTargets
{
    // The state the commands read.
    bool inGame = true;
    bool gameGUI = true;
    bool paused = false;
    bool debugOption = true;
    int32_t buildMode = 0;
    uint32_t carried = 0;
    bool canSetDown = true;
    uint32_t buildObject = 0;
    std::string tool;
    std::string action;
    // An id missing here does not exist for ObjectExists and ObjectFlag, even when picked, focused
    // or flags mention it.
    std::set<uint32_t> objects;
    std::map<uint32_t, std::set<int32_t>> flags;
    GroundPoint ground;
    uint32_t picked = 0;
    int32_t cursorX = 0, cursorY = 0;
    uint32_t focused = 0;
    bool infoEmpty = true;
    bool infoActionMode = false;
    bool editor = false;
    bool canInteract = false;
    bool interactResult = false;
    bool profileVisible = false;

    // Not owned: the vector must outlive this object. Several recorders may write to the same log
    // one after another, and replacing one does not clear it.
    std::vector<std::string>* log;
    explicit RecordingTargets(std::vector<std::string>* out) : log(out) {}

    // Formats a call as name(arg,arg) with stream output, and expected strings must follow its
    // rules: a bool prints as 1 or 0, and a float has up to six significant digits, so 7.0f is 7.
    // SetFocusColor with 0, 1, 1 and 0.6f gives SetFocusColor(0,1,1,0.6).
    template <class... A>
    void Rec(const char* name, const A&... args)
    {
        std::ostringstream text;
        text << name << "(";
        // Empty before the first argument and a comma from then on. With no arguments the fold
        // below expands to nothing and the variable goes unread, hence the attribute.
        [[maybe_unused]] const char* sep = "";
        ((text << sep << args, sep = ","), ...);
        text << ")";
        log->push_back(text.str());
    }

    bool InGame() override { return inGame; }
    bool IsGameGUIActive() override { return gameGUI; }
    bool IsPaused() override { return paused; }
    void PauseGame() override { Rec("PauseGame"); }
    void ResumeGame() override { Rec("ResumeGame"); }
    bool IsDebugOption() override { return debugOption; }
    int32_t GetBuildMode() override { return buildMode; }
    void SetBuildMode(int32_t mode) override { Rec("SetBuildMode", mode); }
    uint32_t GetCarriedObject() override { return carried; }
    bool CanSetDownCarriedObject(uint32_t) override { return canSetDown; }
    void DropCarriedObject() override { Rec("DropCarriedObject"); }
    uint32_t GetSelectedBuildObject() override { return buildObject; }
    std::string GetBuildToolName() override { return tool; }
    std::string GetBuildActionName() override { return action; }
    void EndBuildAction() override { Rec("EndBuildAction"); }
    // Logged under a shorter name than the method's; expected logs must say SetLEMode.
    void SetTerraformLEMode(bool on) override { Rec("SetLEMode", on); }
    void ResetGroundAction() override { Rec("ResetGroundAction"); }
    void SetReferenceHeight(float h) override { Rec("SetReferenceHeight", h); }
    void BeginGroundStroke() override { Rec("BeginGroundStroke"); }
    void CompleteBuildAction() override { Rec("CompleteBuildAction"); }
    void OnBuildActionCompleted() override { Rec("OnBuildActionCompleted"); }
    void FinishToolAction() override { Rec("FinishToolAction"); }
    // Only x and y are logged, so a different height does not show in a comparison.
    void MoveBuildObject(const GroundPoint& p) override { Rec("MoveBuildObject", p.x, p.y); }
    void RotateBuildObject(float a) override { Rec("RotateBuildObject", a); }
    void ChangeBuildSize(bool grow) override { Rec("ChangeBuildSize", grow); }
    void DeleteSelection() override { Rec("DeleteSelection"); }
    void SelectGroundCell(float x, float y) override { Rec("SelectGroundCell", x, y); }
    void Undo() override { Rec("Undo"); }
    void Redo() override { Rec("Redo"); }
    bool ObjectExists(uint32_t id) override { return objects.count(id) != 0; }
    bool ObjectFlag(uint32_t id, int32_t v) override
    {
        // Existence is checked first, so flags of an id outside objects do not count, and the
        // lookup adds no empty entry for it.
        return objects.count(id) && flags[id].count(v);
    }
    std::string ObjectName(uint32_t id) override { return "object" + std::to_string(id); }
    void OnObjectSelected(const std::u16string& name) override
    {
        // Copies each UTF-16 unit into one char, which keeps the text intact only for ASCII names
        // such as the ones ObjectName builds.
        Rec("OnObjectSelected", std::string(name.begin(), name.end()));
    }
    GroundPoint CursorGroundPoint() override { return ground; }
    uint32_t PickObject(int32_t x, int32_t y) override
    {
        // A query that is recorded all the same, so the log shows that picking took place and at
        // which cursor position.
        Rec("PickObject", x, y);
        return picked;
    }
    void LastCursorPosition(int32_t& x, int32_t& y) override
    {
        x = cursorX;
        y = cursorY;
    }
    uint32_t FocusedObject() override { return focused; }
    void FocusObject(uint32_t id) override { Rec("FocusObject", id); }
    void SetFocusColor(float r, float g, float b, float a) override
    {
        Rec("SetFocusColor", r, g, b, a);
    }
    void SetFocusedObject(uint32_t id, bool arrow) override { Rec("SetFocusedObject", id, arrow); }
    void SetFocusTexture(const std::string& name) override { Rec("SetFocusTexture", name); }
    // The argument is left out of the log, so expected logs do not depend on its value.
    void AnimateFocus(float) override { Rec("AnimateFocus"); }
    void ClosePhotoAlbum() override { Rec("ClosePhotoAlbum"); }
    bool ObjectInfoShowsNothing() override { return infoEmpty; }
    bool ObjectInfoInActionMode() override { return infoActionMode; }
    void CloseAllCategories() override { Rec("CloseAllCategories"); }
    void CloseSubMenus() override { Rec("CloseSubMenus"); }
    void CloseObjectInfo() override { Rec("CloseObjectInfo"); }
    void ResetPieMenu() override { Rec("ResetPieMenu"); }
    void UncheckListingLines() override { Rec("UncheckListingLines"); }
    void ShowObjectInfo(uint32_t id) override { Rec("ShowObjectInfo", id); }
    void ShowCell(float x, float y) override { Rec("ShowCell", x, y); }
    void BrowserSetGameObject(uint32_t id) override { Rec("BrowserSetGameObject", id); }
    void EditorListSelectObject(uint32_t id) override { Rec("EditorListSelectObject", id); }
    bool IsEditorActive() override { return editor; }
    bool CanInteract(uint32_t, uint32_t) override { return canInteract; }
    bool Interact(uint32_t a, uint32_t b) override
    {
        // Recorded whichever result is set; CanInteract, by contrast, leaves no trace in the log.
        Rec("Interact", a, b);
        return interactResult;
    }
    void SendActorTo(uint32_t id, const GroundPoint& p) override { Rec("SendActorTo", id, p.x, p.y); }
    void RequestScreenshot(bool withGUI) override { Rec("RequestScreenshot", withGUI); }
    void PlayPhotoSound() override { Rec("PlayPhotoSound"); }
    bool IsProfileConsoleVisible() override { return profileVisible; }
    void ShowProfileConsole(bool show) override { Rec("ShowProfileConsole", show); }
    void ResetStatistics() override { Rec("ResetStatistics"); }
    void WriteMemoryLog(const std::string& file) override { Rec("WriteMemoryLog", file); }
    void SetDetailStage(bool on) override { Rec("SetDetailStage", on); }
    // Developer calls share this one entry point, and the log tells them apart by the name from
    // DevCallName, such as Reload() for Ctrl+L.
    void RunDeveloperCall(DevCall call) override { Rec(DevCallName(call)); }
};
