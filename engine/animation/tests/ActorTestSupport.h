#pragma once
// Fixtures of the bone level-of-detail and actor-manager tests: a small skinned character with
// bone level-of-detail tags, and looping sequences over its bones with "start", "end" and
// "morph:" text keys, written to files through the engine's own scene-graph writer.
#include "engine/animation/NiControllerSequence.h"
#include "engine/main/NiNode.h"

#include <initializer_list>
#include <string>
#include <utility>

class NiTriShape;

namespace actortest
{
// Lion (scene root)
//   Bip01   tagged bone root and bone level 2
//     Spine tagged bone level 1
//       Hand tagged bone level 0
//   Body    skinned on Bip01, Spine and Hand; skin tag "NiBoneLOD#Skin#0#2#"
// Vertex 0 follows Bip01, vertex 1 Spine, vertex 2 half Spine and half Hand.
struct Character
{
    Character();
    NiNodePtr spRoot;
    NiNode* pkBip = nullptr;
    NiNode* pkSpine = nullptr;
    NiNode* pkHand = nullptr;
    NiTriShape* pkBody = nullptr;
};

// Adds a string extra data with the text.
void Tag(NiObjectNET* pkObject, const char* pcText);
// Whether the object has a string extra data with exactly that text.
bool HasTag(NiObjectNET* pkObject, const char* pcText);

// A looping sequence of the given length that turns Spine about z from 0 to fAngle and back,
// with text keys "start" at 0, "morph:a" at 0, "hit" at 1/4, "morph:b" at 1/2 and "end" at
// the length.
NiControllerSequencePtr MakeSequence(const char* pcName, float fLength, float fAngle);

// The angle about z of the object's local rotation.
float AngleZ(const NiAVObject* pkObject);

// Saves the objects as the top-level objects of a scene-graph file.
bool SaveObjects(const std::string& kPath, std::initializer_list<NiObject*> kObjects);
} // namespace actortest
