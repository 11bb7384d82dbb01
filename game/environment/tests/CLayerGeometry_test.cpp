/*
 * Checks how a CLayerGeometry copies the scene triangles under its square into a dynamic mesh.
 * Each test builds a small scene, gives the layer a target and a texture, calls Render and reads
 * the result straight from the mesh data. Render gets a null culler except at the end of the last
 * test, where a camera looking elsewhere is passed. The tests cover the mesh's set-up, the copied
 * positions and coordinates, the capacity limit and the cases in which the old mesh stays.
 */
#include "game/environment/CLayerGeometry.h"
#include "game/environment/tests/SceneTestSupport.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/PixelFormatDesc.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "engine/main/NiZBufferProperty.h"

#include <gtest/gtest.h>

using scenetest::FlatGrid;
using scenetest::Triangles;

namespace
{
// The root holds a reference to each child, so a grid passed in as a temporary lives on with the
// scene. The update works out world transforms and bounds before a layer searches the scene.
NiPointer<NiNode> Scene(std::initializer_list<NiAVObject*> children)
{
    NiPointer<NiNode> root = new NiNode;
    for (NiAVObject* child : children)
        root->AttachChild(child);
    root->Update(0.0f);
    return root;
}

NiPointer<NiTexture> SomeTexture()
{
    return NiSourceTexture::CreateFromPixelData(new NiPixelData(2, 2, PixelFormatDesc::RGBA32()),
                                                TextureFormatPrefs());
}

// The cast is unchecked and relies on the layer's mesh having dynamic data. The pointer is
// borrowed, so the layer has to stay alive while it is used.
NiTriShapeDynamicData* Data(const CLayerGeometry& layer)
{
    return static_cast<NiTriShapeDynamicData*>(layer.GetMesh()->GetModelData());
}
} // namespace

TEST(LayerGeometry, MeshIsADepthTestedBlendedTriangleListOfTheGivenCapacity)
{
    NiPointer<CLayerGeometry> layer = new CLayerGeometry(1024);
    NiTriShape* mesh = layer->GetMesh();
    EXPECT_STREQ(mesh->GetName(), "LayerGeometry");
    // The capacity is given in triangles, and each has three vertices of its own: 1024 x 3 = 3072.
    EXPECT_EQ(layer->GetMaxVertices(), 3072);
    EXPECT_EQ(Data(*layer)->GetActiveVertexCount(), 0);
    auto* zbuffer = static_cast<NiZBufferProperty*>(mesh->FindPropertyOfType(NiProperty::ZBUFFER));
    auto* alpha = static_cast<NiAlphaProperty*>(mesh->FindPropertyOfType(NiProperty::ALPHA));
    ASSERT_NE(zbuffer, nullptr);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(zbuffer->GetFlags(), 1);
    EXPECT_EQ(alpha->GetFlags(), 0x20ED);
    EXPECT_FALSE(layer->IsEnabled());
}

TEST(LayerGeometry, CopiesTheTrianglesUnderTheSquareRaisedWithProjectedCoordinates)
{
    // Two triangles under the square, one facing down, one far outside it.
    NiPointer<NiTriShape> ground = Triangles({{-2, -2, 0}, {2, -2, 0}, {2, 0, 0},   //
                                              {-2, -2, 0}, {2, 0, 0}, {-2, 2, 0},   //
                                              {-1, -1, 5}, {-1, 1, 5}, {1, 1, 5},   // faces down
                                              {100, 100, 0}, {110, 100, 0}, {110, 110, 0}});
    NiPointer<NiNode> scene = Scene({ground});
    NiPointer<CLayerGeometry> layer = new CLayerGeometry(16);
    layer->SetTarget(scene);
    layer->SetTexture(SomeTexture());
    layer->SetPosition(NiPoint3(0, 0, 0));
    layer->Render(nullptr);

    NiTriShapeDynamicData* data = Data(*layer);
    ASSERT_EQ(data->GetActiveTriangleCount(), 2);
    ASSERT_EQ(data->GetActiveVertexCount(), 6);
    // The scale is 1 / (2 x radius), here 1 / 4 for a radius of 2, so the square's full width maps
    // to 0 ... 1.
    EXPECT_FLOAT_EQ(layer->GetTextureScale(), 0.25f);
    const NiPoint3* positions = data->GetVertices();
    const NiPoint2* uvs = data->GetTextures();
    // The vertex at position + (radius, 0, 0): s = 1, t = 0.5; everything raised by 10.
    EXPECT_EQ(positions[2], NiPoint3(2, 0, 10));
    EXPECT_FLOAT_EQ(uvs[2].x, 1.0f);
    EXPECT_FLOAT_EQ(uvs[2].y, 0.5f);
    // With the scale of 0.25, s is 0.5 + x / 4 and t is 0.5 - y / 4, so (-2, 2) lands on (0, 0): t
    // falls as y grows.
    EXPECT_EQ(positions[5], NiPoint3(-2, 2, 10));
    EXPECT_FLOAT_EQ(uvs[5].x, 0.0f);
    EXPECT_FLOAT_EQ(uvs[5].y, 0.0f);
    // No vertices are shared between triangles, so the index list just counts up.
    const uint16_t* list = data->GetTriList();
    for (uint16_t i = 0; i < 6; ++i)
        EXPECT_EQ(list[i], i);
    EXPECT_EQ(data->GetBound().m_Center, NiPoint3(0, 0, 0));
    EXPECT_FLOAT_EQ(data->GetBound().m_fRadius, 2.1f);
    EXPECT_EQ(data->GetChangeFlags() & 0x39, 0x39);

    // Moved off the first triangle: only the second remains under the square.
    layer->SetPosition(NiPoint3(-1.5f, 1.5f, 0));
    // The square now spans x from -1.75 to -1.25 and y from 1.25 to 1.75, while the first triangle
    // ends at y = 0.
    layer->SetRadius(0.25f);
    layer->Render(nullptr);
    EXPECT_EQ(data->GetActiveTriangleCount(), 1);
    // The same data object is refilled from the start, which moves this vertex from slot 5 to slot
    // 2.
    EXPECT_EQ(data->GetVertices()[2], NiPoint3(-2, 2, 10));
}

TEST(LayerGeometry, KeepsTheFirstTrianglesUpToItsCapacity)
{
    NiPointer<NiNode> scene = Scene({FlatGrid(-2, -2, 2, 2, 0, 1)}); // 32 triangles
    // Two capacities cut the grid short, one fits it exactly and one leaves room, where the count
    // has to stay at the 32 triangles found.
    for (const int32_t capacity : {1, 5, 32, 40})
    {
        NiPointer<CLayerGeometry> layer = new CLayerGeometry(capacity);
        layer->SetTarget(scene);
        layer->SetTexture(SomeTexture());
        layer->Render(nullptr);
        EXPECT_EQ(Data(*layer)->GetActiveTriangleCount(), std::min(capacity, 32)) << capacity;
        if (capacity == 1) // the first triangle of the grid
        {
            EXPECT_EQ(Data(*layer)->GetVertices()[0], NiPoint3(-2, -2, 10));
        }
    }
}

TEST(LayerGeometry, DrawsNothingWithoutATextureOrOutsideTheView)
{
    NiPointer<NiNode> scene = Scene({FlatGrid(-2, -2, 2, 2, 0, 2)});
    NiPointer<CLayerGeometry> layer = new CLayerGeometry(16);
    layer->SetTarget(scene);
    layer->Render(nullptr);
    EXPECT_EQ(Data(*layer)->GetActiveTriangleCount(), 0);

    NiPointer<NiTexture> texture = SomeTexture();
    layer->SetTexture(texture);
    layer->Render(nullptr);
    // The grid has 2 x 2 cells of two triangles each, hence 8.
    EXPECT_EQ(Data(*layer)->GetActiveTriangleCount(), 8);
    auto* texturing = static_cast<NiTexturingProperty*>(
        layer->GetMesh()->FindPropertyOfType(NiProperty::TEXTURING));
    ASSERT_NE(texturing, nullptr);
    EXPECT_EQ(texturing->GetBaseMap()->GetTexture(), texture);
    EXPECT_EQ(texturing->GetBaseMap()->GetClampMode(), 0u);

    // Switched off: the layer is not rebuilt until a texture comes back.
    layer->SetTexture(nullptr);
    layer->SetPosition(NiPoint3(1000, 1000, 0));
    layer->Render(nullptr);
    // A rebuild at the new position would find nothing, so the count of 8 shows that Render left
    // the mesh alone; the 0 after the texture returns confirms it.
    EXPECT_EQ(Data(*layer)->GetActiveTriangleCount(), 8);
    layer->SetTexture(texture);
    layer->Render(nullptr);
    EXPECT_EQ(Data(*layer)->GetActiveTriangleCount(), 0);

    // A culler that looks away keeps the old mesh and only moves its bound.
    layer->SetPosition(NiPoint3(0, 0, 0));
    layer->Render(nullptr);
    // The culler case needs a filled mesh to start from, so the test stops here if there is none.
    ASSERT_EQ(Data(*layer)->GetActiveTriangleCount(), 8);
    NiPointer<NiCamera> culler = new NiCamera;
    culler->SetTranslate(NiPoint3(0, 0, -50000)); // looks along +x, far from the layer
    // The translation reaches the camera's world data only through this update.
    culler->Update(0.0f);
    layer->SetPosition(NiPoint3(0.5f, 0, 0));
    layer->Render(culler);
    EXPECT_EQ(Data(*layer)->GetActiveTriangleCount(), 8);
    EXPECT_EQ(Data(*layer)->GetBound().m_Center, NiPoint3(0.5f, 0, 0));
    EXPECT_EQ(Data(*layer)->GetVertices()[0], NiPoint3(-2, -2, 10));
}
