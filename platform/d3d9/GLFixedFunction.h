#pragma once
// The fixed-function pipeline of the OpenGL device as generated GLSL: the part of the device
// state that changes the program's text is packed into a key; equal keys give equal programs,
// so the device keeps one program per key. Everything else (matrices, colours, fog distances,
// reference values) is a uniform. Pure text generation: no OpenGL here.
//
// What the pipeline leaves out, and why nothing the game draws misses it:
// - Vertex blending stops at four matrices (three weights, plain or indexed), the device's
//   MaxVertexBlendMatrices. The renderer's fixed-function skinning sets one matrix per bone of a
//   partition only up to that limit and skips a larger partition with the default shader;
//   skins with more bones per partition need a shader with a vertex program, which takes the
//   bone matrices as constants. Nothing sets an index palette beyond four.
// - Point sprites and point sizes: particles are drawn as camera-facing quads of four vertices
//   (six indices each), never as points, and no shader the game ships sets the point states.
// - Texture coordinates of a projected stage are divided here (the generated texture stages);
//   a model-1 pixel program's `tex` does not divide them, whichever side makes the vertices.
//   The engine's own drawing is fixed-function on both sides, and no shader the game ships
//   pairs a model-1 pixel program with a projected stage.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::gl
{
constexpr uint32_t kMaxStages = 8;
constexpr uint32_t kMaxLights = 8;
constexpr uint32_t kMaxBlendMatrices = 4;
constexpr uint32_t kMaxClipPlanes = 6;

// Generic attribute locations of the vertex elements.
enum AttributeLocation : uint32_t
{
    kAttrPosition = 0,
    kAttrBlendWeight = 1,
    kAttrBlendIndices = 2,
    kAttrNormal = 3,
    kAttrPointSize = 4,
    kAttrColor0 = 5,
    kAttrColor1 = 6,
    kAttrTexCoord0 = 7, // to 14
    kAttrCount = 15,
};

// Which halves of the pipeline a key generates: both, or the one a shader leaves open. The
// generated half meets the shader on the built-in varyings (colours, texture coordinates, fog)
// that translated shader programs read and write.
enum PipelineSide : uint8_t
{
    kBothSides = 0,
    kVertexSide = 1,   // transform, lighting and coordinates feeding a pixel shader
    kFragmentSide = 2, // the texture stages fed by a vertex shader
};

enum TextureKind : uint8_t
{
    kTextureNone = 0,
    kTexture2D = 1,
    kTextureCube = 2,
    kTextureVolume = 3,
};

// Every field is a byte, so the key has no padding and compares and hashes as bytes.
struct StageKey
{
    uint8_t colorOp, colorArg0, colorArg1, colorArg2;
    uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    uint8_t resultTemp;     // 1: the stage writes D3DTA_TEMP instead of D3DTA_CURRENT
    uint8_t coordSet;       // vertex texture-coordinate set
    uint8_t coordGen;       // D3DTSS_TCI_* >> 16
    uint8_t transformCount; // D3DTTFF_COUNTn, 0: no transform
    uint8_t projected;
    uint8_t textureKind; // TextureKind of the bound texture
    uint8_t reserved[2];
};

struct FixedFunctionKey
{
    uint8_t pretransformed;
    uint8_t hasNormal;
    uint8_t hasColor0;
    uint8_t hasColor1;
    uint8_t texCoordSize[kMaxStages]; // components of each vertex set, 0: absent

    uint8_t lighting;
    uint8_t localViewer;
    uint8_t normalizeNormals;
    uint8_t specularEnable;
    uint8_t colorVertex;
    uint8_t diffuseSource, ambientSource, specularSource, emissiveSource;
    uint8_t lightTypes[kMaxLights]; // D3DLIGHTTYPE of the enabled lights in order, 0: none

    uint8_t blendWeights;      // weights read from the vertex (matrices = weights + 1)
    uint8_t indexedBlend;      // indices from the vertex pick the matrices
    uint8_t blendIndicesColor; // the indices arrive as a normalised colour
    uint8_t fogEnable;
    uint8_t fogTableMode;  // D3DFOGMODE
    uint8_t fogVertexMode; // D3DFOGMODE
    uint8_t rangeFog;
    uint8_t alphaFunc; // D3DCMPFUNC, 0: alpha test off
    uint8_t flatShading;
    uint8_t clipPlanes; // D3DRS_CLIPPLANEENABLE bits
    uint8_t stageCount; // stages before the first disabled colour operation
    uint8_t side;       // PipelineSide

    StageKey stages[kMaxStages];

    bool operator==(const FixedFunctionKey& other) const;
};

struct FixedFunctionKeyHash
{
    size_t operator()(const FixedFunctionKey& key) const;
};

// The vertex attribute name a generated vertex program reads at `location` (< kAttrCount).
const char* FixedFunctionAttributeName(uint32_t location);

// The GLSL texts of a key (GLSL 1.30, compatibility profile).
std::string FixedFunctionVertexSource(const FixedFunctionKey& key);
std::string FixedFunctionFragmentSource(const FixedFunctionKey& key);
} // namespace platform::gl
