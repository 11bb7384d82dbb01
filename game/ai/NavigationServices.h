#pragma once
// Small navigation operations that the behaviours, the direct camera controller, the build
// tools and the panels call directly: the mode flags, the heading, how high an object jumps
// over an obstacle, the water depths it may enter, and a random integer in a range.
#include <cstdint>
#include <memory>

class GameObject;

// Mode flags: a setter writes the flag only when the object has it; a getter reads false
// without it.
void SetRunMode(const std::shared_ptr<GameObject>& object, bool on);
bool GetRunMode(const std::shared_ptr<GameObject>& object);
void SetFlyMode(const std::shared_ptr<GameObject>& object, bool on);
bool GetFlyMode(const std::shared_ptr<GameObject>& object);
void SetAvoidMode(const std::shared_ptr<GameObject>& object, bool on);
bool GetAvoidMode(const std::shared_ptr<GameObject>& object);
void SetSmoothMode(const std::shared_ptr<GameObject>& object, bool on);
bool GetSmoothMode(const std::shared_ptr<GameObject>& object);
void SetSlideMode(const std::shared_ptr<GameObject>& object, bool on);
bool GetSlideMode(const std::shared_ptr<GameObject>& object);
void SetWayMode(const std::shared_ptr<GameObject>& object, bool on);
bool GetWayMode(const std::shared_ptr<GameObject>& object);
void SetWaterMode(const std::shared_ptr<GameObject>& object, bool on);
bool GetWaterMode(const std::shared_ptr<GameObject>& object);
void SetGravityMode(const std::shared_ptr<GameObject>& object, bool on);
bool GetGravityMode(const std::shared_ptr<GameObject>& object);
void SetDiveMode(const std::shared_ptr<GameObject>& object, bool on);
bool GetDiveMode(const std::shared_ptr<GameObject>& object);

// ROTATION z.
float GetHeading(const std::shared_ptr<GameObject>& object);
// ROTATION z := angle, brought into [0, 2 pi).
void SetHeading(const std::shared_ptr<GameObject>& object, float angle);
// The height the jumper reaches over the obstacle (its MAXJUMPHEIGHT, or the obstacle's
// TRAVERSEHEIGHT), 0 when the obstacle is too high: twice its DIMENSION z, lowered by its DECAY.
float GetJumpHeightOver(const std::shared_ptr<GameObject>& jumper,
                        const std::shared_ptr<GameObject>& obstacle);
// The water depths the object may enter (-1: no limit): a boat needs water, a diver may go
// anywhere, others stay below 0.8 x SWIMDEPTH (x MORPHSCALE).
void GetWaterDepthLimits(const std::shared_ptr<GameObject>& object, float& minimum, float& maximum);
// min + r mod (max - min + 1), r from the C run time's generator (0 to 32767).
int32_t RandomIntInRange(int32_t min, int32_t max);
