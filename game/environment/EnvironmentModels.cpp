/*
 * Builds three sample scene graphs in memory and returns each under a fresh root node that the
 * caller holds by smart pointer. The dome and the panorama fill vectors of points, colours and
 * triangle indices, which MakeShape copies into arrays for a single triangle shape. The particle
 * model puts its data, modifiers and controllers together by hand instead. Shape and particle
 * system alike end in AddVertexColourLook, so they share one unlit look. Nothing is kept between
 * calls.
 */
#include "game/environment/EnvironmentModels.h"

#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/particle/NiPSysAgeDeathModifier.h"
#include "engine/particle/NiPSysBoundUpdateModifier.h"
#include "engine/particle/NiPSysBoxEmitter.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysEmitterCtlr.h"
#include "engine/particle/NiPSysPositionModifier.h"
#include "engine/particle/NiPSysUpdateCtlr.h"
#include "engine/particle/NiParticleSystem.h"

#include <cmath>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265358979f;

// Unlit: the vertex colours are the emitted light.
void AddVertexColourLook(NiAVObject* object)
{
    // With the vertex colours as emissive source and only the emissive term lit, scene lights do
    // not tint the model.
    auto* colours = new NiVertexColorProperty;
    colours->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    colours->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    object->AddProperty(colours);
    auto* material = new NiMaterialProperty;
    material->SetEmittance(NiColor(1.0f, 1.0f, 1.0f));
    object->AddProperty(material);
    // Seen from inside and outside alike.
    auto* stencil = new NiStencilProperty;
    stencil->SetDrawMode(NiStencilProperty::DRAW_BOTH);
    object->AddProperty(stencil);
}

// Both vectors must have the same length, since the colours are read with the point index. Vertex
// indices and the triangle count are 16 bits wide, so a shape can have at most 65535 of either.
NiPointer<NiTriShape> MakeShape(std::vector<NiPoint3>& points, std::vector<NiColorA>& colours,
                                std::vector<uint16_t>& triangles)
{
    const uint16_t count = uint16_t(points.size());
    auto* vertices = new NiPoint3[count];
    auto* colourArray = new NiColorA[count];
    for (uint16_t i = 0; i < count; ++i)
    {
        vertices[i] = points[i];
        colourArray[i] = colours[i];
    }
    auto* list = new uint16_t[triangles.size()];
    for (size_t i = 0; i < triangles.size(); ++i)
        list[i] = triangles[i];
    // There are no normals and no texture sets. Three indices make a triangle: the dome's 1152
    // indices give 384 triangles.
    NiPointer<NiTriShape> shape = new NiTriShape(count, vertices, nullptr, colourArray, nullptr, 0,
                                                 0, uint16_t(triangles.size() / 3), list);
    AddVertexColourLook(shape);
    return shape;
}

// Rings of the given heights (fractions of the radius, from the bottom) around the origin,
// seen from inside; colour(ring) for each ring.
template <class Height, class Colour>
NiPointer<NiTriShape> MakeRings(int32_t rings, int32_t segments, Height height, Colour colour,
                                float radiusAtTop)
{
    std::vector<NiPoint3> points;
    std::vector<NiColorA> colours;
    for (int32_t r = 0; r < rings; ++r)
        for (int32_t s = 0; s < segments; ++s)
        {
            const float a = 2.0f * kPi * float(s) / float(segments);
            const float z = height(r, s);
            // Rings below the last lie on the unit sphere, so a height of 0.6 gives radius 0.8.
            // The max keeps rounding from passing a negative number to the root. The last ring
            // takes radiusAtTop instead, and a lone ring has radius 1.
            const float radius = rings > 1 && r == rings - 1 ? radiusAtTop
                                 : rings > 1 ? std::sqrt(std::max(0.0f, 1.0f - z * z))
                                             : 1.0f;
            points.emplace_back(radius * std::cos(a), radius * std::sin(a), z);
            colours.push_back(colour(r, s));
        }
    std::vector<uint16_t> triangles;
    for (int32_t r = 0; r + 1 < rings; ++r)
        for (int32_t s = 0; s < segments; ++s)
        {
            // The remainder joins the last segment to the first. With 24 segments, r = 0 and s =
            // 23 give a = 23, b = 0, c = 47 and d = 24.
            const int32_t a = r * segments + s, b = r * segments + (s + 1) % segments;
            const int32_t c = a + segments, d = b + segments;
            // Facing the centre.
            triangles.insert(triangles.end(), {uint16_t(a), uint16_t(c), uint16_t(b)});
            triangles.insert(triangles.end(), {uint16_t(b), uint16_t(c), uint16_t(d)});
        }
    return MakeShape(points, colours, triangles);
}
} // namespace

NiPointer<NiNode> MakeParticleModel(const ParticleModelSpec& spec)
{
    NiPointer<NiNode> root = new NiNode;
    if (!spec.withSystem)
        return root;
    const uint16_t n = spec.capacity;
    auto* data = new NiPSysData(n, new NiPoint3[n], new NiColorA[n], nullptr,
                                new NiPSysParticleRecord[n]);
    // The arrays have room for the full capacity, but no particle is alive at the start.
    data->SetActiveVertexCount(0);
    NiPointer<NiParticleSystem> system = new NiParticleSystem(data, true);
    system->SetName("Particles");
    root->AttachChild(system);
    system->AddModifier(new NiPSysAgeDeathModifier("Age", false, nullptr));
    if (spec.ownEmitter)
    {
        system->AddModifier(new NiPSysBoxEmitter("ArtistEmitter", root, 10.0f, 10.0f, 10.0f,
                                                 spec.speed, 0.0f, kPi, 0.0f, 0.0f, 0.0f,
                                                 spec.color, spec.size, spec.lifeSpan, 0.0f));
        // The controller refers to its emitter by name, so this string must match the one given to
        // the box emitter.
        auto* emitter = new NiPSysEmitterCtlr("ArtistEmitter");
        emitter->SetInterpolator(new NiFloatInterpolator(10.0f), 0);
        emitter->SetInterpolator(new NiBoolInterpolator(true), 1);
        emitter->SetTarget(system);
        emitter->SetLoKeyTime(0.0f);
        emitter->SetHiKeyTime(1000.0f);
    }
    system->AddModifier(new NiPSysPositionModifier("Move"));
    system->AddModifier(new NiPSysBoundUpdateModifier("Bound", 0));
    auto* update = new NiPSysUpdateCtlr;
    update->SetTarget(system);
    auto* alpha = new NiAlphaProperty;
    // Ordinary transparency: a particle's alpha weighs its own colour against what is already
    // drawn.
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    system->AddProperty(alpha);
    AddVertexColourLook(system);
    return root;
}

NiPointer<NiNode> MakeSkydomeModel()
{
    constexpr int32_t kRings = 9, kSegments = 24;
    NiPointer<NiNode> root = new NiNode;
    root->SetName("Skydome");
    auto height = [](int32_t r, int32_t) {
        // Equal steps of angle from horizon to zenith, not equal steps of height: ring 4 of 0 to 8
        // stands at 45 degrees, height 0.707.
        return std::sin(0.5f * kPi * float(r) / float(kRings - 1));
    };
    auto colour = [](int32_t r, int32_t) {
        // The blend follows the ring number, from (0.85, 0.9, 0.97) at the bottom to (0.4, 0.6,
        // 0.92) at the top.
        const float up = float(r) / float(kRings - 1);
        return NiColorA(0.85f - 0.45f * up, 0.9f - 0.3f * up, 0.97f - 0.05f * up, 1.0f);
    };
    // Radius 0 draws all vertices of the last ring together at the zenith and closes the dome.
    root->AttachChild(MakeRings(kRings, kSegments, height, colour, 0.0f));
    return root;
}

NiPointer<NiNode> MakePanoramaModel()
{
    constexpr int32_t kSegments = 72;
    NiPointer<NiNode> root = new NiNode;
    root->SetName("Panorama");
    // Hills: two waves of different length along the ring.
    auto height = [](int32_t r, int32_t s) {
        if (r == 0)
            return -0.02f;
        const float a = 2.0f * kPi * float(s) / float(kSegments);
        // The crest stays between 0 and 0.1. The factors 3 and 7 must be whole numbers, or the
        // heights would not meet where the ring closes.
        return 0.05f + 0.03f * std::sin(3.0f * a) + 0.02f * std::sin(7.0f * a + 1.0f);
    };
    auto colour = [](int32_t r, int32_t) {
        return r == 0 ? NiColorA(0.35f, 0.45f, 0.35f, 1.0f) : NiColorA(0.55f, 0.62f, 0.6f, 1.0f);
    };
    std::vector<NiPoint3> points;
    std::vector<NiColorA> colours;
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t s = 0; s < kSegments; ++s)
        {
            const float a = 2.0f * kPi * float(s) / float(kSegments);
            // Both rings keep radius 1, so the wall is vertical; MakeRings would derive the lower
            // radius from the height.
            points.emplace_back(std::cos(a), std::sin(a), height(r, s));
            colours.push_back(colour(r, s));
        }
    std::vector<uint16_t> triangles;
    for (int32_t s = 0; s < kSegments; ++s)
    {
        // Segment 71 wraps to the start: a = 71, b = 0, c = 143, d = 72.
        const int32_t a = s, b = (s + 1) % kSegments, c = a + kSegments, d = b + kSegments;
        triangles.insert(triangles.end(), {uint16_t(a), uint16_t(c), uint16_t(b)});
        triangles.insert(triangles.end(), {uint16_t(b), uint16_t(c), uint16_t(d)});
    }
    root->AttachChild(MakeShape(points, colours, triangles));
    return root;
}
