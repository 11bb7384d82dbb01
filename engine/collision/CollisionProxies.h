#pragma once
// Collision volumes named in scene files, and wireframe proxies that draw them.
//
// A node whose name starts with the token "NDLCD" is a proxy: its second token is a shape
// letter and a propagation letter, and it says how its parent collides. Shapes S (sphere),
// C (capsule), B (box), H (half-space) are measured from the axis-aligned box of the proxy's
// first child (triangle geometry) and U (union) is built from the proxy's child proxies; all
// of them give the parent USE_ABV. T and O give the sibling triangle geometry USE_TRI or
// USE_OBB, W gives USE_NIBOUND and N NOTEST. Propagation letters: S on success, F on failure,
// A always, N never. Names split into tokens at blanks and line feeds and compare with case.
//
// Problems in a proxy are reported through an optional message list (newest first, each
// message "<text>    Object:: <name> \n", or for a union's child
// "<text>   Union:: <union>    Object:: <child> \n"; a missing name reads "<<No Name>>") and
// skip that proxy; nothing stops the walk.
//
// Drawable proxies are nodes of wireframe meshes in a colour (emissive material) that never
// collide themselves (NOTEST, PROPAGATE_NEVER).
#include "engine/main/NiPoint3.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class BoundingVolume;
class BoxVolume;
class CapsuleVolume;
class HalfSpaceVolume;
class NiAVObject;
class NiColor;
class NiNode;
class SphereVolume;
class UnionVolume;

using ProxyMessageLog = std::list<std::string>;

// Collision data from the proxies among the children of the object and of every node below.
void BuildCollisionFromNames(NiAVObject* pkObject, ProxyMessageLog* pkLog);

// The axis-aligned box of the proxy's first child's model vertices: centre, half extents and
// the axes ordered by decreasing half extent. False (zero extents, order 0 1 2, a message)
// when the first child is no triangle geometry with vertices.
bool MeasureProxyGeometry(NiNode* pkProxy, NiPoint3& rkCenter, NiPoint3& rkHalfExtents,
                          int aiOrder[3], ProxyMessageLog* pkLog);
// New volumes (owned by the caller) in the space of the proxy's geometry; the union in the
// space of the proxy's parent.
SphereVolume* SphereFromProxy(NiNode* pkProxy, ProxyMessageLog* pkLog);
CapsuleVolume* CapsuleFromProxy(NiNode* pkProxy, ProxyMessageLog* pkLog);
BoxVolume* BoxFromProxy(NiNode* pkProxy, ProxyMessageLog* pkLog);
HalfSpaceVolume* HalfSpaceFromProxy(NiNode* pkProxy, ProxyMessageLog* pkLog);
UnionVolume* UnionFromProxy(NiNode* pkProxy, ProxyMessageLog* pkLog);
// Moves the volume by the local transform of the proxy's first child when that is triangle
// geometry.
void ApplyProxyGeometryTransform(NiNode* pkProxy, BoundingVolume* pkVolume);

// Children in NOTEST mode (two or more) gather under one child "NO_TEST_GROUP" without their
// own collision data; then every child node not so named gathers its own.
void GatherNoTestObjects(NiNode* pkNode);

// The first token of a name, empty when there is none.
std::string FirstNameToken(const char* pcName);
// Detaches every object of the subtree whose name's first token is the token (its subtree is
// not visited). An object without a parent stays where it is.
void DetachNodesByNameToken(NiAVObject* pkObject, const std::string& kToken);
// The object itself when it matches, else the match found last among its children's subtrees.
NiAVObject* FindByNameToken(NiAVObject* pkObject, const std::string& kToken);
// Objects of the subtree whose whole name is the name.
void CountByName(NiAVObject* pkObject, const std::string& kName, uint32_t& ruiCount);
void CollectByName(NiAVObject* pkObject, const std::string& kName,
                   std::vector<NiAVObject*>& rkObjects, uint32_t& ruiCount);

// A new node of wireframe meshes showing the volume (sphere, box, capsule, half-space, union);
// null for a kind it cannot draw. The half-space is sized by the scene object's world bound.
NiNode* CreateDrawableBoundingVolume(const BoundingVolume& kVolume, const NiColor& kColor,
                                     float fScale, NiAVObject* pkSceneObject);
// Drawable proxies, named kName, for the model volumes of the subtree's collision data (and
// with bIncludeTriShapes a fitted box for triangle shapes tested by triangles).
void AttachDrawableBoundingVolumes(NiAVObject* pkObject, const NiColor& kColor, float fScale,
                                   const std::string& kName, bool bIncludeTriShapes);
// Drawable proxies, named kName, for the "NDLCD" proxies of the subtree.
void AttachDrawableProxies(NiAVObject* pkObject, const NiColor& kColor, float fScale,
                           const std::string& kName);
