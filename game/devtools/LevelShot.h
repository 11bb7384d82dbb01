#pragma once
// Two developer commands that do more than hand a switch to one system:
// - the level shot renders the running level once from a camera high above the map's centre
//   and writes the square picture under the level file's name into "cast\levelshots", where
//   the level and map selections find their previews;
// - the object reload re-reads every game object from its object file and registers it anew
//   with the collision, AI and graphic systems, so that edited object files take effect.
#include <cstdint>
#include <string>

class NiCamera;

namespace devtools
{
// The part of the level shot that needs the renderer: the game's own draws one frame of the
// scene (no GUI) with the camera and writes it; the tests record the calls.
class LevelShotScreen
{
public:
    virtual ~LevelShotScreen() = default;
    virtual void DrawFrame(NiCamera* camera, float gameTime) = 0;
    // The centred square of the frame, scaled to the screenshot writer's size, written as
    // folder\name plus the writer's extension. Answers the written file (a path of this file
    // system), "" when nothing was written.
    virtual std::string SaveSquareShot(const std::u16string& folder, const std::u16string& name) = 0;
};

// What a level shot did.
enum class LevelShotResult
{
    NoGame,          // no game is running
    NoObject,        // the object "levelshot" of "camera" cannot be made
    NotACamera,      // that object is no camera (logged)
    NoMasterCamera,  // nothing to measure the view with
    NoFrustum,       // the master camera's view has no height to span the map with
    Taken,
};

inline constexpr char16_t kLevelShotFolder[] = u"cast\\levelshots";
// The graphic system's far and hide distance multipliers while the shot is drawn.
inline constexpr float kLevelShotDistanceFactor = 100.0f;

// The picture's name: the loaded level file's name cut before its last "." and without its
// folders.
std::u16string LevelShotName(const std::u16string& levelFile);

// The shot. The temporary camera object is destroyed again on every path. The written picture
// is registered with the graphic-resource table (RegisterLevelShot).
LevelShotResult TakeLevelShot(LevelShotScreen& screen);
// The table lists the cast folders once at start-up: a picture written later is added to the
// group "levelshots" so that the level and map selections find it without a restart. The file
// counts only where it lies in the "levelshots" folder of a cast folder. True when the table
// holds the picture's name afterwards (a name listed before keeps its entry, and a picture the
// table has loaded already stays as loaded until the next start).
bool RegisterLevelShot(const std::string& file);
// The renderer's screen.
LevelShotScreen& GameLevelShotScreen();

// Re-reads and re-registers every object, in id order; answers how many.
size_t ReloadObjects();
} // namespace devtools
