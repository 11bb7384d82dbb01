#include "tools/castbuild/CastBuilder.h"

#include "engine/animation/KFMTool.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NifStream.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>

namespace fs = std::filesystem;

namespace castbuild
{
namespace
{
constexpr size_t kMaxPath = 200;

bool ValidPath(const std::string& path, const char* extension)
{
    if (path.empty() || path.size() > kMaxPath || path.front() == '/' ||
        path.find('\\') != std::string::npos || path.find("..") != std::string::npos)
        return false;
    const std::string suffix = extension;
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Title(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    return title.substr(0, title.rfind('.'));
}

// A square of the given side with texture coordinates, a white material and the base texture.
enum class Stand
{
    // In the xy plane, centred on the origin, facing up (the arrow and the path pins lie on the
    // ground).
    Lying,
    // Upright in the yz plane, facing +x: the side of a model from where the game renders its
    // sprite pictures and previews. Seen from +x (looking along -x with z up, so +y to the
    // right) the picture reads from left to right.
    Across,
    // Upright in the xz plane, facing -y (a piece standing in the line of its fence).
    Along,
};

// Upright squares stand with their lower edge centred on the origin, drawn from both sides, so
// that a model placed at the ground's height stands on it instead of lying in the ground's own
// plane, where the two would fight for the same depth.
NiPointer<NiTriShape> Square(const std::string& texture, float size, Stand stand)
{
    const float h = size / 2.0f;
    NiPoint3* points;
    NiPoint3 normal;
    switch (stand)
    {
    case Stand::Across:
        points = new NiPoint3[4]{NiPoint3(0, -h, 0), NiPoint3(0, h, 0), NiPoint3(0, h, size),
                                 NiPoint3(0, -h, size)};
        normal = NiPoint3(1, 0, 0);
        break;
    case Stand::Along:
        points = new NiPoint3[4]{NiPoint3(-h, 0, 0), NiPoint3(h, 0, 0), NiPoint3(h, 0, size),
                                 NiPoint3(-h, 0, size)};
        normal = NiPoint3(0, -1, 0);
        break;
    default:
        points = new NiPoint3[4]{NiPoint3(-h, -h, 0), NiPoint3(h, -h, 0), NiPoint3(h, h, 0),
                                 NiPoint3(-h, h, 0)};
        normal = NiPoint3(0, 0, 1);
        break;
    }
    auto* normals = new NiPoint3[4]{normal, normal, normal, normal};
    auto* uv = new NiPoint2[4]{NiPoint2(0, 1), NiPoint2(1, 1), NiPoint2(1, 0), NiPoint2(0, 0)};
    auto* triangles = new uint16_t[6]{0, 1, 2, 0, 2, 3};
    NiPointer<NiTriShape> shape =
        new NiTriShape(new NiTriShapeData(4, points, normals, nullptr, uv, 1, 0, 2, triangles));
    shape->SetName("square");
    auto* texturing = new NiTexturingProperty;
    texturing->SetBaseTexture(NiSourceTexture::CreateFromFile(texture.c_str(), TextureFormatPrefs()));
    shape->AddProperty(texturing);
    auto* material = new NiMaterialProperty;
    material->SetAmbientColor(NiColor(1.0f, 1.0f, 1.0f));
    material->SetDiffuseColor(NiColor(1.0f, 1.0f, 1.0f));
    shape->AddProperty(material);
    if (stand != Stand::Lying)
    {
        auto* stencil = new NiStencilProperty;
        stencil->SetDrawMode(NiStencilProperty::DRAW_BOTH);
        shape->AddProperty(stencil);
    }
    return shape;
}

bool SaveNode(const fs::path& file, NiNode* root, std::string& error)
{
    NifStream stream;
    stream.InsertObject(root);
    if (!stream.SaveFile(file.string()))
    {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}
} // namespace

bool ParseSource(const std::string& text, std::vector<Item>& items, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        Item item;
        const auto fail = [&](const std::string& reason) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        };
        if (kind == "scene")
            item.kind = Item::Scene;
        else if (kind == "model")
            item.kind = Item::Model;
        else
            return fail("unknown kind \"" + kind + "\"");
        if (!(words >> item.path >> item.texture))
            return fail("a path and a texture are needed");
        if (!ValidPath(item.path, item.kind == Item::Scene ? ".nif" : ".kfm"))
            return fail("bad path \"" + item.path + "\"");
        if (item.texture.size() > kMaxPath)
            return fail("texture name too long");
        std::string word;
        if (words >> word)
        {
            char* end = nullptr;
            item.size = std::strtof(word.c_str(), &end);
            if (*end || !std::isfinite(item.size) || item.size <= 0.0f || item.size > 1.0e6f)
                return fail("bad size \"" + word + "\"");
        }
        if (item.kind == Item::Model && words >> word)
            item.root = word;
        // The card words: "crossed", "lengthwise", or both (in either order), each once.
        for (int shapes = 0; item.kind == Item::Model && shapes < 2 && words >> word; ++shapes)
        {
            if (word == "crossed" && !item.crossed)
                item.crossed = true;
            else if (word == "lengthwise" && !item.lengthwise)
                item.lengthwise = true;
            else
                return fail("unexpected \"" + word + "\"");
        }
        if (words >> word)
            return fail("unexpected \"" + word + "\"");
        items.push_back(item);
    }
    return true;
}

bool Build(const std::vector<Item>& items, const std::string& castFolder, std::string& error)
{
    for (const Item& item : items)
    {
        const fs::path target = fs::path(castFolder) / item.path;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        const std::string title = Title(item.path);
        NiNodePtr root = new NiNode;
        root->SetName(item.kind == Item::Scene ? title.c_str() : item.root.c_str());
        const Stand stand = item.kind == Item::Scene ? Stand::Lying
                            : item.lengthwise            ? Stand::Along
                                                         : Stand::Across;
        root->AttachChild(Square(item.texture, item.size, stand));
        if (item.crossed && item.lengthwise)
        {
            // The side view first, then the front view facing +x.
            root->AttachChild(Square(item.texture, item.size, Stand::Across));
        }
        else if (item.crossed)
        {
            // The first card faces +x, the second, turned a quarter, -y.
            NiPointer<NiTriShape> turned = Square(item.texture, item.size, Stand::Across);
            Matrix33 quarter;
            quarter.MakeZRotation(std::numbers::pi_v<float> / 2.0f);
            turned->SetRotate(quarter);
            root->AttachChild(turned);
        }
        if (item.kind == Item::Scene)
        {
            if (!SaveNode(target, root, error))
                return false;
            continue;
        }
        const std::string modelFile = title + "_mdl.nif";
        if (!SaveNode(target.parent_path() / modelFile, root, error))
            return false;
        KFMToolPtr tool = new KFMTool;
        tool->SetModelPath(modelFile.c_str());
        tool->SetModelRoot(item.root.c_str());
        if (tool->SaveFile(target.string(), true) != KFMTool::Success)
        {
            error = "cannot write " + target.string();
            return false;
        }
    }
    return true;
}
} // namespace castbuild
