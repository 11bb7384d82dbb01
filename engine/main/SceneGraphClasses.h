#pragma once
// The scene-graph classes of the core library (scene objects, nodes, lights, cameras,
// render-state properties, LOD records, object palette, accumulators) in the class registry.
// The core library's initialise function calls RegisterSceneGraphClasses after creating the
// registry (and NiProperty::CreateDefaultProperties before it); its shut-down function calls
// UnregisterSceneGraphClasses and NiProperty::ReleaseDefaultProperties.
//
// Two old class names create other classes: "NiClusterAccumulator" an NiAlphaAccumulator and
// "NiCollisionSwitch" an NiNode (NiNode::CreateCollisionSwitch, which marks the node so that
// its old flags convert as such a switch's).

void RegisterSceneGraphClasses();
void UnregisterSceneGraphClasses();
