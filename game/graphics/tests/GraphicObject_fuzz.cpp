// libFuzzer target: a graphic object built from a cast file of any bytes (a scene file or an
// image), then updated as a fence or jamb with changing decay, slopes and size, given every
// debug display, shadows and a batch search, and unloaded. The input is one flag byte, four
// floats (decay, back slope, front slope, scale), then the file.
// With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and ends.
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/tests/FuzzWorkFolder.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/app/NiApplication.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiRangeLODData.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
using fuzztest::WriteBytes;

// Accepts everything and draws nothing, so the batch search can walk any loaded geometry without a
// renderer.
class NullBatch : public GraphicObject::Batch
{
public:
    void SetModelData(NiGeometry*) override {}
    void SetRenderState(NiGeometry*) override {}
    void AddShape(NiTriShape*) override {}
    void AddStrips(NiTriStrips*) override {}
};

// Lays out the 17 bytes the target reads back: one flag byte, then four floats in the machine's
// own byte order. The two must change together.
std::string Header(uint8_t flags, float decay, float back, float front, float scale)
{
    std::string bytes(1, static_cast<char>(flags));
    for (float value : {decay, back, front, scale})
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

void WriteSeeds(const std::string& folder)
{
    // The arrays are handed to NiTriShapeData below and are not freed here.
    auto* points = new NiPoint3[3]{NiPoint3(-1, 0.5f, 0), NiPoint3(0, 0, 1), NiPoint3(1, -0.5f, 2)};
    auto* uv = new NiPoint2[3]{NiPoint2(-0.5f, 0.1f), NiPoint2(0.3f, 0.2f), NiPoint2(0.5f, 0.3f)};
    auto* triangles = new uint16_t[3]{0, 1, 2};
    NiPointer<NiTriShape> shape =
        new NiTriShape(new NiTriShapeData(3, points, nullptr, nullptr, uv, 1, 0, 1, triangles));
    auto* texturing = new NiTexturingProperty;
    NiPointer<NiPixelData> pixels = new NiPixelData(4, 8, PixelFormatDesc::RGBA32());
    texturing->SetBaseTexture(NiSourceTexture::CreateFromPixelData(pixels, TextureFormatPrefs()));
    shape->AddProperty(texturing);
    NiPointer<NiLODNode> lod = new NiLODNode;
    NiPointer<NiRangeLODData> ranges = new NiRangeLODData;
    // The number of ranges is set before the ranges themselves, whose index matches the child
    // order: the shape shows from 100 to 200, the empty node from 0 to 100.
    ranges->SetNumRanges(2);
    ranges->SetRange(0, 100, 200);
    ranges->SetRange(1, 0, 100);
    lod->SetLODData(ranges);
    lod->AttachChild(shape);
    lod->AttachChild(new NiNode);
    NiPointer<NiNode> root = new NiNode;
    root->AttachChild(lod);
    NifStream stream;
    stream.InsertObject(root);
    // The engine writes the scene to a temporary file, which is read back as bytes and deleted so
    // that it does not stay among the seeds.
    const std::string scene = folder + "/scene.tmp";
    if (!stream.SaveFile(scene))
        std::abort();
    std::ifstream in(scene, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(scene);
    // 0x07 sets bits 0, 1 and 2: scene file, copy and fence. The jamb seed's 0x19 sets bits 0, 3
    // and 4: scene file, jamb and loop.
    WriteBytes(fs::path(folder) / "fence", Header(0x07, 0.3f, 0.2f, -0.1f, 1.0f) + file);
    WriteBytes(fs::path(folder) / "jamb", Header(0x19, 0.8f, 0.0f, 0.0f, 2.0f) + file);
    // An uncompressed TGA with an 18-byte header, 2 by 2 pixels at 24 bits, hence 2 * 2 * 3 = 12
    // bytes of colour.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 24;
    tga += std::string(12, '\x40');
    WriteBytes(fs::path(folder) / "image", Header(0x01, 0.0f, 0.0f, 0.0f, 1.0f) + tga);
}

bool Initialize()
{
    // Headless mode and the discarding sink come first, so no message raised later can stop the
    // run with a dialog.
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    RegisterNiMainLibrary();
    RegisterNiAnimationLibrary();
    InitializeEngineLibraries();
    NiApplication::SetMediaRoot("");
    // Paths such as "cast" are relative, so the work folder must be entered before the root folder
    // is added and before any input deletes or writes there.
    fuzztest::EnterWorkFolder("tamber_graphicobject_fuzz", WriteSeeds);
    GRAPHICDATA().AddRootFolder("cast");
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A function-local static is initialised on the first call only, so the libraries are set up
    // once for the whole run.
    static const bool ready = Initialize();
    (void)ready;
    // One flag byte and four floats make 17. Exactly 17 bytes are let through and give an empty
    // file.
    if (size < 17)
        return 0;
    const uint8_t flags = data[0];
    float values[4];
    // Copied because data + 1 need not be aligned for a float. Any bit pattern passes, including
    // infinities and NaN.
    std::memcpy(values, data + 1, sizeof values);
    const std::string file(reinterpret_cast<const char*>(data + 17), size - 17);
    // Removes the previous input's file, which could otherwise lie next to the new one under the
    // other extension.
    fs::remove_all("cast");
    // Bit 0: a scene file or an image.
    WriteBytes(fs::path("cast") / "f" / ((flags & 0x01) ? "thing.nif" : "thing.tga"), file);
    GraphicDataImpl& table = GRAPHICDATA();
    table.Initialize();
    {
        GraphicObjectPtr object = new GraphicObject;
        object->m_Copy = (flags & 0x02) != 0;
        object->m_Fence = (flags & 0x04) != 0;
        object->m_Jamb = (flags & 0x08) != 0;
        object->m_ShadowsEnabled = true;
        object->SetPosition(values[0] * 100.0f, values[1] * 100.0f, 1.0f);
        object->SetFrontPoint(5.0f, 0.0f, 2.0f);
        object->SetBackPoint(-5.0f, 0.0f, 0.0f);
        object->SetDimension(10.0f, 1.0f, values[3]);
        object->SetScale(values[3]);
        // The cull distance follows the decay: 0.3 gives 1500, beyond the far distance of 1000,
        // while 0.1 gives 500 and lies below it.
        object->SetLodDistances(100.0f, 1000.0f, values[0] * 5000.0f, 0.0f);
        // The result is ignored on purpose of the test: everything below must also work on an
        // object whose load failed.
        object->LoadGraphic("thing", "f");
        object->Update(0.0f, nullptr);
        object->SetDecay(values[0]);
        object->SetBackSlope(values[1]);
        object->SetFrontSlope(values[2]);
        object->SetDimension(20.0f, values[2], 1.0f);
        object->SetLoop((flags & 0x10) != 0);
        // The second Update sees decay, slopes, size and loop changed since the first, so it
        // reworks an object that has already been placed.
        object->Update(1.0f, nullptr);
        NiPointer<NiNode> ground = new NiNode;
        object->SetShadowGround(ground);
        object->CreateShadows();
        object->RenderShadows(nullptr);
        if (flags & 0x20)
        {
            // Footprint, bounding volumes, axes and wireframe are left switched on, so the unload
            // has to deal with them; collision volumes and stencil marking are switched off again
            // first.
            object->ShowFootprint(true, {values[1], values[2], 1.0f, 0.0f, 0.0f, 1.0f});
            object->ShowBoundingVolumes(true);
            object->ShowAxes(true);
            object->SetWireframe(true);
            object->ShowCollisionVolumes();
            object->SetStencilMarking(true);
            object->PlaceDebugDisplays(1.0f);
            object->HideCollisionVolumes();
            object->SetStencilMarking(false);
        }
        NullBatch batch;
        bool first = true;
        object->SubmitToBatch(batch, first);
        object->IsBillboardShown();
        object->UnloadGraphic();
    }
    // The object's smart pointer ended with the block above, so the table is cleared after its
    // user is gone, and the next input can reuse the name "thing".
    table.ClearAll();
    return 0;
}
