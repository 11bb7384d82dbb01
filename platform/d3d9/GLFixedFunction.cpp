/*
 * Turns a FixedFunctionKey into GLSL text for a vertex program, a fragment program or both,
 * appending strings as the key's fields direct. The vertex text goes from position through
 * lighting and fog to the stage coordinates; the fragment text runs the texture stages in order,
 * then adds specular, fog and the alpha test. The halves meet in vDiffuse, vSpecular, vFog,
 * vFogDepth and the vTex variables, so a change to one of these on one side needs the same change
 * on the other.
 */
#include "platform/d3d9/GLFixedFunction.h"

#include "platform/d3d9/D3D9Types.h"

#include <cstring>

namespace platform::gl
{
bool FixedFunctionKey::operator==(const FixedFunctionKey& other) const
{
    // Reserved bytes and stages past stageCount count too, so a key has to be zeroed before its
    // fields are set; otherwise equal states compare unequal and get separate programs.
    return std::memcmp(this, &other, sizeof(FixedFunctionKey)) == 0;
}

// Covers the same bytes as operator==, so equal keys hash equal; a field dropped from the
// comparison must be dropped here too.
size_t FixedFunctionKeyHash::operator()(const FixedFunctionKey& key) const
{
    // FNV-1a over the key's bytes.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&key);
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < sizeof(FixedFunctionKey); ++i)
    {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

const char* FixedFunctionAttributeName(uint32_t location)
{
    // Indexed by AttributeLocation, so the order must follow that enum: location 7 gives
    // aTexCoord0. The names must match the attribute declarations in the vertex text.
    static const char* const kNames[kAttrCount] = {
        "aPosition",  "aBlendWeight", "aBlendIndices", "aNormal",    "aPointSize",
        "aColor0",    "aColor1",      "aTexCoord0",    "aTexCoord1", "aTexCoord2",
        "aTexCoord3", "aTexCoord4",   "aTexCoord5",    "aTexCoord6", "aTexCoord7"};
    return location < kAttrCount ? kNames[location] : "";
}

namespace
{
std::string N(uint32_t value)
{
    return std::to_string(value);
}

// The vertex colour that a material source names, or the material's colour.
std::string MaterialSource(const FixedFunctionKey& key, uint8_t source, const char* material)
{
    // A vertex colour needs colorVertex on and the colour present in the vertex; otherwise the
    // material uniform is used. The result is a bare name, as the caller appends .rgb or .a.
    if (key.colorVertex && source == D3DMCS_COLOR1 && key.hasColor0)
        return "aColor0";
    if (key.colorVertex && source == D3DMCS_COLOR2 && key.hasColor1)
        return "aColor1";
    return material;
}

// Adds light i to the running sums ambient, diffuse and specular. The text reads eye, normal and
// viewer, so those must be emitted first; the braces let the next light declare L and att again.
void AppendLight(std::string& s, const FixedFunctionKey& key, uint32_t i)
{
    const std::string n = N(i);
    const uint8_t type = key.lightTypes[i];
    s += "    {\n        vec3 L;\n        float att = 1.0;\n";
    if (type == D3DLIGHT_DIRECTIONAL)
        s += "        L = -normalize(uLightDirection[" + n + "]);\n";
    else
    {
        // k holds the constant, linear and quadratic factors and, in w, the range. With k = (1, 0,
        // 0.01, 100) and dist 10, den is 1 + 0 + 1 = 2 and att 0.5; at dist 101 att is 0.
        s += "        vec3 toLight = uLightPosition[" + n + "] - eye.xyz;\n"
             "        float dist = length(toLight);\n"
             "        L = dist > 0.0 ? toLight / dist : vec3(0.0, 0.0, -1.0);\n"
             "        vec4 k = uLightAttenuation[" + n + "];\n"
             "        float den = k.x + k.y * dist + k.z * dist * dist;\n"
             "        att = (dist > k.w || den <= 0.0) ? 0.0 : 1.0 / den;\n";
        // rho is the cosine of the angle off the beam's axis, spot.x and spot.y the cosines of the
        // inner and outer cones. With spot = (0.9, 0.7, 1) a rho of 0.8 scales att by 0.1 / 0.2 =
        // 0.5.
        if (type == D3DLIGHT_SPOT)
            s += "        vec3 spot = uLightSpot[" + n + "];\n"
                 "        float rho = dot(-L, normalize(uLightDirection[" + n + "]));\n"
                 "        if (rho <= spot.y)\n            att = 0.0;\n"
                 "        else if (rho < spot.x)\n"
                 "            att *= pow((rho - spot.y) / max(spot.x - spot.y, 1e-6), spot.z);\n";
    }
    s += "        ambient += uLightAmbient[" + n + "].rgb * att;\n"
         "        float nl = max(dot(normal, L), 0.0);\n"
         "        diffuse += uLightDiffuse[" + n + "].rgb * (nl * att);\n";
    // The nl test keeps highlights off faces turned away from the light. A power of 0 is handled
    // apart because pow(0, 0) is undefined in GLSL.
    if (key.specularEnable)
        s += "        if (nl > 0.0)\n        {\n"
             "            float nh = max(dot(normal, normalize(L + viewer)), 0.0);\n"
             "            float power = uMaterialPower > 0.0 ? pow(nh, uMaterialPower) : 1.0;\n"
             "            specular += uLightSpecular[" + n + "].rgb * (power * att);\n"
             "        }\n";
    s += "    }\n";
}

// Texture coordinates of a stage before its transform, and the number of components they have.
std::string StageCoordinates(const FixedFunctionKey& key, const StageKey& stage, uint32_t& size)
{
    switch (stage.coordGen)
    {
    case D3DTSS_TCI_CAMERASPACENORMAL >> 16:
        size = 3;
        return "vec4(normal, 1.0)";
    case D3DTSS_TCI_CAMERASPACEPOSITION >> 16:
        size = 3;
        return "vec4(eye.xyz, 1.0)";
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16:
        size = 3;
        return "vec4(reflection, 1.0)";
    case D3DTSS_TCI_SPHEREMAP >> 16:
        size = 2;
        return "sphere";
    default:
        break;
    }
    const uint32_t set = stage.coordSet < kMaxStages ? stage.coordSet : 0;
    size = key.texCoordSize[set];
    if (size == 0)
    {
        size = 2;
        return "vec4(0.0, 0.0, 0.0, 1.0)";
    }
    return "aTexCoord" + N(set);
}
} // namespace

// Later blocks use variables of earlier ones: the stage loop may name eye, normal, reflection and
// sphere, so both position branches declare all four.
std::string FixedFunctionVertexSource(const FixedFunctionKey& key)
{
    std::string s = "#version 130\n";
    const char* shade = key.flatShading ? "flat" : "smooth";
    s += "in vec4 aPosition;\nin vec4 aBlendWeight;\nin vec4 aBlendIndices;\nin vec3 aNormal;\n"
         "in vec4 aColor0;\nin vec4 aColor1;\n";
    for (uint32_t i = 0; i < kMaxStages; ++i)
        s += "in vec4 aTexCoord" + N(i) + ";\n";
    s += "uniform mat4 uWorldView[4];\nuniform mat3 uNormalMatrix[4];\nuniform mat4 uProjection;\n"
         "uniform vec4 uViewport;\nuniform vec2 uDepthRange;\nuniform vec4 uClipPlane[6];\n"
         "uniform mat4 uTextureMatrix[8];\n"
         "uniform vec4 uMaterialDiffuse;\nuniform vec4 uMaterialAmbient;\n"
         "uniform vec4 uMaterialSpecular;\nuniform vec4 uMaterialEmissive;\n"
         "uniform float uMaterialPower;\nuniform vec4 uGlobalAmbient;\n"
         "uniform vec4 uLightDiffuse[8];\nuniform vec4 uLightSpecular[8];\n"
         "uniform vec4 uLightAmbient[8];\nuniform vec3 uLightPosition[8];\n"
         "uniform vec3 uLightDirection[8];\nuniform vec4 uLightAttenuation[8];\n"
         "uniform vec3 uLightSpot[8];\nuniform vec4 uFog;\n";
    // Feeding a pixel shader, the results are locals copied to the built-in varyings at the end.
    const bool builtins = key.side == kVertexSide;
    const std::string out = builtins ? "    " : "out ";
    // GLSL 1.30 wants the same interpolation qualifier on both sides, so the fragment text derives
    // its own from flatShading as well.
    if (!builtins)
        s += std::string(shade) + " out vec4 vDiffuse;\n" + shade + " out vec4 vSpecular;\n";
    std::string outputs = out + "float vFog;\n" + out + "float vFogDepth;\n";
    for (uint32_t i = 0; i < key.stageCount; ++i)
        outputs += out + "vec4 vTex" + N(i) + ";\n";
    if (builtins)
        s += "void main()\n{\n    vec4 vDiffuse;\n    vec4 vSpecular;\n" + outputs;
    else
        s += outputs + "void main()\n{\n";

    const bool usesSpecularColour = key.hasColor1;
    // For a viewport at 0, 0 and 800 wide, x = -0.5 gives ndc -1 and x = 799.5 gives 1. y is not
    // negated because pixel rows already count downwards. The products with w cancel in the
    // perspective divide, so ndc and z come out unchanged.
    if (key.pretransformed)
    {
        // Screen pixels with the centre of a pixel on whole numbers, depth as written, and the
        // reciprocal of w for perspective-correct interpolation.
        s += "    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "    vec2 ndc = (aPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;\n"
             "    float range = uDepthRange.y - uDepthRange.x;\n"
             "    float z = range != 0.0 ? (aPosition.z - uDepthRange.x) / range * 2.0 - 1.0 : 0.0;\n"
             "    gl_Position = vec4(ndc * w, z * w, w);\n"
             "    vec4 eye = vec4(aPosition.xyz, 1.0);\n"
             "    vec3 normal = vec3(0.0, 0.0, 1.0);\n"
             "    vec3 reflection = vec3(0.0, 0.0, 1.0);\n"
             "    vec4 sphere = vec4(0.5, 0.5, 0.0, 1.0);\n";
        s += key.hasColor0 ? "    vDiffuse = aColor0;\n" : "    vDiffuse = vec4(1.0);\n";
        // A missing specular colour gets alpha 1, and that alpha becomes the fog factor, so the
        // vertex stays free of fog.
        s += usesSpecularColour ? "    vSpecular = aColor1;\n"
                                : "    vSpecular = vec4(0.0, 0.0, 0.0, 1.0);\n";
        s += "    vFog = vSpecular.a;\n    vFogDepth = w;\n";
    }
    else
    {
        // Blending: weights from the vertex, the last one what the others leave of 1.
        const uint32_t weights = key.blendWeights;
        if (weights == 0 && !key.indexedBlend)
            s += "    vec4 eye = uWorldView[0] * vec4(aPosition.xyz, 1.0);\n"
                 "    vec3 normal = uNormalMatrix[0] * aNormal;\n";
        else
        {
            s += "    vec4 eye = vec4(0.0);\n    vec3 normal = vec3(0.0);\n"
                 "    float rest = 1.0;\n";
            const std::string scale = key.blendIndicesColor ? "255.0" : "1.0";
            // weights = 2 reads w0 and w1 and sets w2 = 1 - w0 - w1; weights = 0 with indices runs
            // once with w0 = 1. The cap keeps the loop within the four entries of uWorldView.
            for (uint32_t i = 0; i <= weights && i < kMaxBlendMatrices; ++i)
            {
                const std::string n = N(i);
                if (i < weights)
                    s += "    float w" + n + " = aBlendWeight[" + n + "];\n    rest -= w" + n +
                         ";\n";
                else
                    s += "    float w" + n + " = rest;\n";
                // Index 2 as a normalised colour is 2 / 255; times 255 plus 0.5 gives 2.5, which
                // int() cuts to 2. The clamp keeps a stray index inside the matrix arrays.
                if (key.indexedBlend)
                    s += "    int m" + n + " = clamp(int(aBlendIndices[" + n + "] * " + scale +
                         " + 0.5), 0, 3);\n";
                else
                    s += "    int m" + n + " = " + n + ";\n";
                s += "    eye += w" + n + " * (uWorldView[m" + n + "] * vec4(aPosition.xyz, 1.0));\n"
                     "    normal += w" + n + " * (uNormalMatrix[m" + n + "] * aNormal);\n";
            }
        }
        if (key.normalizeNormals)
            s += "    normal = length(normal) > 0.0 ? normalize(normal) : normal;\n";
        // After the divide a pixel of an 800 wide viewport spans 2 / 800, so clip.w / 800 shifts
        // by half a pixel. A depth of z = 0.25 with w = 1 becomes 0.5 - 1 = -0.5 in OpenGL's range
        // of -1 to 1.
        s += "    vec4 clip = uProjection * eye;\n"
             // Direct3D's pixel centres and depth 0..1, rows from the top.
             "    gl_Position = vec4(clip.x + clip.w / uViewport.z, -clip.y + clip.w / uViewport.w,\n"
             "                       2.0 * clip.z - clip.w, clip.w);\n"
             "    vFogDepth = clip.w;\n";
        // clipPlanes = 5 writes distances 0 and 2. The product is with eye, so uClipPlane has to
        // be in camera space.
        for (uint32_t i = 0; i < kMaxClipPlanes; ++i)
            if (key.clipPlanes & (1u << i))
                s += "    gl_ClipDistance[" + N(i) + "] = dot(uClipPlane[" + N(i) + "], eye);\n";
        s += key.localViewer ? "    vec3 viewer = length(eye.xyz) > 0.0 ? -normalize(eye.xyz) : "
                               "vec3(0.0, 0.0, -1.0);\n"
                             : "    vec3 viewer = vec3(0.0, 0.0, -1.0);\n";
        // With normal and viewer both (0, 0, -1), reflection is (0, 0, -1), sm is 2 * sqrt(4) = 4
        // and sphere is (0.5, 0.5). A reflection of (0, 0, 1) makes sm 0, hence the fallback to
        // the centre.
        s += "    vec3 reflection = 2.0 * dot(viewer, normal) * normal - viewer;\n"
             "    float sm = 2.0 * sqrt(reflection.x * reflection.x + reflection.y * reflection.y +\n"
             "                         (reflection.z - 1.0) * (reflection.z - 1.0));\n"
             "    vec4 sphere = sm > 0.0 ? vec4(reflection.x / sm + 0.5, -reflection.y / sm + 0.5, "
             "0.0, 1.0) : vec4(0.5, 0.5, 0.0, 1.0);\n";
        if (key.lighting)
        {
            s += "    vec3 ambient = vec3(0.0);\n    vec3 diffuse = vec3(0.0);\n"
                 "    vec3 specular = vec3(0.0);\n";
            for (uint32_t i = 0; i < kMaxLights; ++i)
                if (key.lightTypes[i])
                    AppendLight(s, key, i);
            const std::string md = MaterialSource(key, key.diffuseSource, "uMaterialDiffuse");
            const std::string ma = MaterialSource(key, key.ambientSource, "uMaterialAmbient");
            const std::string ms = MaterialSource(key, key.specularSource, "uMaterialSpecular");
            const std::string me = MaterialSource(key, key.emissiveSource, "uMaterialEmissive");
            s += "    vDiffuse = clamp(vec4(" + me + ".rgb + " + ma +
                 ".rgb * (uGlobalAmbient.rgb + ambient) + " + md + ".rgb * diffuse, " + md +
                 ".a), 0.0, 1.0);\n";
            // Lighting replaces the colour but keeps the vertex's specular alpha, which may serve
            // as the fog factor below.
            s += "    vSpecular = clamp(vec4(" + ms + ".rgb * specular, " +
                 (usesSpecularColour ? "aColor1.a" : "1.0") + "), 0.0, 1.0);\n";
        }
        else
        {
            s += key.hasColor0 ? "    vDiffuse = aColor0;\n" : "    vDiffuse = vec4(1.0);\n";
            s += usesSpecularColour ? "    vSpecular = aColor1;\n"
                                    : "    vSpecular = vec4(0.0, 0.0, 0.0, 1.0);\n";
        }
        // Vertex fog: the factor per vertex from the depth in camera space (or the distance).
        if (key.fogEnable && key.fogTableMode == D3DFOG_NONE && key.fogVertexMode != D3DFOG_NONE)
        {
            s += key.rangeFog ? "    float d = length(eye.xyz);\n" : "    float d = abs(eye.z);\n";
            // uFog holds start, end and density in x, y and z; a factor of 1 means no fog. Start
            // 10, end 50 and d = 20 give 30 / 40 = 0.75. With density 0.1 the same d gives exp(-2)
            // in EXP mode and exp(-4) in the last one.
            if (key.fogVertexMode == D3DFOG_LINEAR)
                s += "    vFog = uFog.y != uFog.x ? clamp((uFog.y - d) / (uFog.y - uFog.x), 0.0, "
                     "1.0) : 1.0;\n";
            else if (key.fogVertexMode == D3DFOG_EXP)
                s += "    vFog = clamp(exp(-d * uFog.z), 0.0, 1.0);\n";
            else
                s += "    vFog = clamp(exp(-(d * uFog.z) * (d * uFog.z)), 0.0, 1.0);\n";
        }
        else
            s += "    vFog = vSpecular.a;\n";
    }

    for (uint32_t i = 0; i < key.stageCount; ++i)
    {
        const StageKey& stage = key.stages[i];
        const std::string n = N(i);
        uint32_t size = 2;
        const std::string coords = StageCoordinates(key, stage, size);
        // Pretransformed vertices skip the texture matrix; the fragment text has the same test
        // when it counts components, so change both together.
        if (!key.pretransformed && stage.transformCount != 0)
        {
            // The coordinates padded with a 1 after their last component, as row vectors.
            std::string padded;
            // With two components the 1 sits in z, so the matrix's third column is the
            // translation. A 1 in w, as for a position, would take it from the fourth column
            // instead.
            if (size <= 1)
                padded = "vec4(" + coords + ".x, 1.0, 0.0, 0.0)";
            else if (size == 2)
                padded = "vec4(" + coords + ".xy, 1.0, 0.0)";
            else if (size == 3)
                padded = "vec4(" + coords + ".xyz, 1.0)";
            else
                padded = coords;
            s += "    vTex" + n + " = uTextureMatrix[" + n + "] * " + padded + ";\n";
        }
        else
            s += "    vTex" + n + " = " + coords + ";\n";
    }
    // gl_FogFragCoord carries the finished factor, not a distance. vFogDepth is not copied to a
    // built-in and stays a local.
    if (builtins)
    {
        s += "    gl_FrontColor = vDiffuse;\n    gl_FrontSecondaryColor = vSpecular;\n"
             "    gl_FogFragCoord = vFog;\n";
        for (uint32_t i = 0; i < key.stageCount; ++i)
            s += "    gl_TexCoord[" + N(i) + "] = vTex" + N(i) + ";\n";
    }
    s += "}\n";
    return s;
}

namespace
{
std::string ArgText(const FixedFunctionKey& key, uint32_t stage, uint8_t arg)
{
    (void)key;
    std::string base;
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_DIFFUSE:
        base = "diffuse";
        break;
    case D3DTA_CURRENT:
        base = stage == 0 ? "diffuse" : "current";
        break;
    case D3DTA_TEXTURE:
        base = "tex" + N(stage);
        break;
    case D3DTA_TFACTOR:
        base = "uTextureFactor";
        break;
    case D3DTA_SPECULAR:
        base = "specular";
        break;
    case D3DTA_TEMP:
        base = "temp";
        break;
    case D3DTA_CONSTANT:
        base = "uStageConstant[" + N(stage) + "]";
        break;
    default:
        base = "vec4(0.0)";
        break;
    }
    // Alpha is replicated before it is inverted: D3DTA_TEXTURE with both flags at stage 1 gives
    // (vec4(1.0) - tex1.aaaa).
    if (arg & D3DTA_ALPHAREPLICATE)
        base = base + ".aaaa";
    if (arg & D3DTA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    return base;
}

// Serves colour and alpha alike; the caller keeps .rgb of one result and .a of the other. The text
// has no outer brackets and may leave 0 to 1, so it must be wrapped in clamp().
std::string OpText(uint8_t op, const std::string& a1, const std::string& a2, const std::string& a0,
                   uint32_t stage)
{
    const std::string tex = "tex" + N(stage);
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
        return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X:
        return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD:
        return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED:
        return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X:
        return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_SUBTRACT:
        return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH:
        return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // mix returns its second value at a weight of 1, so argument 1 goes second here and in LERP.
    case D3DTOP_BLENDDIFFUSEALPHA:
        return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(" + a2 + ", " + a1 + ", " + (stage == 0 ? "diffuse" : "current") + ".a)";
    case D3DTOP_PREMODULATE:
        return a1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return a1 + " + " + a1 + ".aaaa * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return a1 + " * " + a2 + " + " + a1 + ".aaaa";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "(1.0 - " + a1 + ".aaaa) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "(vec4(1.0) - " + a1 + ") * " + a2 + " + " + a1 + ".aaaa";
    // Colours store -1 to 1 as 0 to 1, so minus 0.5 leaves half vectors and the 4 restores both:
    // (1, 0.5, 0.5) with itself gives 4 * 0.25 = 1.
    case D3DTOP_DOTPRODUCT3:
        return "vec4(4.0 * dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5))";
    case D3DTOP_MULTIPLYADD:
        return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
        return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
        return a1;
    }
}

// The text's a is the alpha on a scale of 0 to 255 that the fragment text declares before the
// test, so uAlphaRef must use that scale too.
const char* CompareText(uint8_t func)
{
    switch (func)
    {
    case D3DCMP_NEVER:
        return "false";
    case D3DCMP_LESS:
        return "a < uAlphaRef";
    case D3DCMP_EQUAL:
        return "a == uAlphaRef";
    case D3DCMP_LESSEQUAL:
        return "a <= uAlphaRef";
    case D3DCMP_GREATER:
        return "a > uAlphaRef";
    case D3DCMP_NOTEQUAL:
        return "a != uAlphaRef";
    case D3DCMP_GREATEREQUAL:
        return "a >= uAlphaRef";
    default:
        return "true";
    }
}

bool IsBump(uint8_t op)
{
    return op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE;
}
} // namespace

std::string FixedFunctionFragmentSource(const FixedFunctionKey& key)
{
    std::string s = "#version 130\n";
    const char* shade = key.flatShading ? "flat" : "smooth";
    // Fed by a vertex shader, the inputs are its built-in varyings, read into locals.
    const bool builtins = key.side == kFragmentSide;
    std::string inputs;
    // gl_FragCoord.w is 1 / w of clip space, so the division gives back the w that generated
    // vertex text writes to vFogDepth.
    if (builtins)
        inputs = "    vec4 vDiffuse = gl_Color;\n    vec4 vSpecular = gl_SecondaryColor;\n"
                 "    float vFog = gl_FogFragCoord;\n    float vFogDepth = 1.0 / gl_FragCoord.w;\n";
    else
        s += std::string(shade) + " in vec4 vDiffuse;\n" + shade + " in vec4 vSpecular;\n" +
             "in float vFog;\nin float vFogDepth;\n";
    for (uint32_t i = 0; i < key.stageCount; ++i)
    {
        if (builtins)
            inputs += "    vec4 vTex" + N(i) + " = gl_TexCoord[" + N(i) + "];\n";
        else
            s += "in vec4 vTex" + N(i) + ";\n";
        switch (key.stages[i].textureKind)
        {
        case kTexture2D:
            s += "uniform sampler2D uTexture" + N(i) + ";\n";
            break;
        case kTextureCube:
            s += "uniform samplerCube uTexture" + N(i) + ";\n";
            break;
        case kTextureVolume:
            s += "uniform sampler3D uTexture" + N(i) + ";\n";
            break;
        default:
            break;
        }
    }
    s += "uniform vec4 uTextureFactor;\nuniform vec4 uStageConstant[8];\n"
         "uniform vec4 uBumpMatrix[8];\nuniform vec2 uBumpLuminance[8];\n"
         "uniform vec4 uFogColor;\nuniform vec4 uFog;\nuniform float uFogUseW;\n"
         "uniform float uAlphaRef;\n";
    // current starts as the vertex colour, so a key without stages draws plain diffuse. A bump of
    // 0 and a luminance of 1 are the values that change nothing.
    s += "void main()\n{\n" + inputs +
         "    vec4 diffuse = vDiffuse;\n    vec4 specular = vSpecular;\n"
         "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n"
         "    vec2 bump = vec2(0.0);\n    float luminance = 1.0;\n";
    for (uint32_t i = 0; i < key.stageCount; ++i)
    {
        const StageKey& stage = key.stages[i];
        const std::string n = N(i);
        const std::string tex = "tex" + n;
        // Coordinates, projected when asked, moved by a bump stage before this one.
        uint32_t count = stage.transformCount;
        // count becomes the number of components in use, the last one being the divisor. Without a
        // transform it is the size of the raw coordinates; StageCoordinates is called just for
        // that and its text is dropped.
        if (builtins)
            count = count != 0 ? count : 4; // a vertex shader's coordinates divide by w
        else if (key.pretransformed || count == 0)
        {
            uint32_t size = 2;
            StageCoordinates(key, stage, size);
            count = stage.projected ? size : 0;
        }
        std::string coords = "vTex" + n;
        if (stage.projected && count >= 2)
        {
            const char* last = count == 2 ? "y" : count == 3 ? "z" : "w";
            coords = "(" + coords + " / (" + coords + "." + last + " != 0.0 ? " + coords + "." +
                     last + " : 1.0))";
        }
        // The offset reaches just the stage right after the bump stage, and there 2D textures use
        // it while cube and volume lookups do not.
        const bool afterBump = i > 0 && IsBump(key.stages[i - 1].colorOp);
        switch (stage.textureKind)
        {
        case kTexture2D:
            s += "    vec4 " + tex + " = texture(uTexture" + n + ", " + coords + ".xy" +
                 (afterBump ? " + bump" : "") + ");\n";
            break;
        case kTextureCube:
            s += "    vec4 " + tex + " = texture(uTexture" + n + ", " + coords + ".xyz);\n";
            break;
        case kTextureVolume:
            s += "    vec4 " + tex + " = texture(uTexture" + n + ", " + coords + ".xyz);\n";
            break;
        default:
            s += "    vec4 " + tex + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
            break;
        }
        if (i > 0 && key.stages[i - 1].colorOp == D3DTOP_BUMPENVMAPLUMINANCE)
            s += "    " + tex + ".rgb *= luminance;\n";
        if (IsBump(stage.colorOp))
        {
            // Red and green form a row vector times the matrix with rows (x, y) and (z, w). With
            // (0.1, 0, 0, 0.1) a texel of (0.5, -0.5) shifts the next lookup by (0.05, -0.05).
            s += "    bump = vec2(uBumpMatrix[" + n + "].x * " + tex + ".r + uBumpMatrix[" + n +
                 "].z * " + tex + ".g, uBumpMatrix[" + n + "].y * " + tex + ".r + uBumpMatrix[" +
                 n + "].w * " + tex + ".g);\n";
            if (stage.colorOp == D3DTOP_BUMPENVMAPLUMINANCE)
                s += "    luminance = clamp(" + tex + ".b * uBumpLuminance[" + n + "].x + uBumpLuminance[" +
                     n + "].y, 0.0, 1.0);\n";
            // A bump stage writes neither current nor temp, so the earlier colour passes through.
            continue;
        }
        const std::string c = OpText(stage.colorOp, ArgText(key, i, stage.colorArg1),
                                     ArgText(key, i, stage.colorArg2),
                                     ArgText(key, i, stage.colorArg0), i);
        std::string a;
        if (stage.alphaOp == D3DTOP_DISABLE)
            a = ArgText(key, i, D3DTA_CURRENT);
        else
            a = OpText(stage.alphaOp, ArgText(key, i, stage.alphaArg1),
                       ArgText(key, i, stage.alphaArg2), ArgText(key, i, stage.alphaArg0), i);
        // c and a are both computed before the target is written, so the alpha expression still
        // sees the old current. The braces let the next stage use the names again.
        const char* dest = stage.resultTemp ? "temp" : "current";
        // The dot product fills all four channels, so the alpha operation is not used.
        if (stage.colorOp == D3DTOP_DOTPRODUCT3)
            s += "    " + std::string(dest) + " = clamp(" + c + ", 0.0, 1.0);\n";
        else
            s += "    {\n        vec4 c = clamp(" + c + ", 0.0, 1.0);\n        vec4 a = clamp(" +
                 a + ", 0.0, 1.0);\n        " + dest + " = vec4(c.rgb, a.a);\n    }\n";
    }
    s += "    vec4 colour = current;\n";
    if (key.specularEnable)
        s += "    colour.rgb = clamp(colour.rgb + specular.rgb, 0.0, 1.0);\n";
    if (key.fogEnable)
    {
        if (key.fogTableMode != D3DFOG_NONE)
        {
            s += "    float d = uFogUseW != 0.0 ? vFogDepth : gl_FragCoord.z;\n";
            if (key.fogTableMode == D3DFOG_LINEAR)
                s += "    float f = uFog.y != uFog.x ? clamp((uFog.y - d) / (uFog.y - uFog.x), "
                     "0.0, 1.0) : 1.0;\n";
            else if (key.fogTableMode == D3DFOG_EXP)
                s += "    float f = clamp(exp(-d * uFog.z), 0.0, 1.0);\n";
            else
                s += "    float f = clamp(exp(-(d * uFog.z) * (d * uFog.z)), 0.0, 1.0);\n";
        }
        else
            s += "    float f = clamp(vFog, 0.0, 1.0);\n";
        // A factor of 1 keeps the colour, 0 gives pure fog; alpha is left alone for the alpha
        // test.
        s += "    colour.rgb = mix(uFogColor.rgb, colour.rgb, f);\n";
    }
    // Rounding to whole steps lets EQUAL match: an alpha of 0.5 becomes floor(128.0) = 128. A
    // function of 0 or ALWAYS emits no test.
    if (key.alphaFunc != 0 && key.alphaFunc != D3DCMP_ALWAYS)
        s += "    float a = floor(colour.a * 255.0 + 0.5);\n    if (!(" +
             std::string(CompareText(key.alphaFunc)) + "))\n        discard;\n";
    s += "    gl_FragColor = colour;\n}\n";
    return s;
}
} // namespace platform::gl
