/*
 * Table that turns the state names of effect text into Direct3D 9 state numbers, value types,
 * value names and start values. FindState walks kStates and hands out a pointer to the matching
 * row; the row in turn points to one of the NamedValue tables above it, or to null where the state
 * has no named values. Texture stage rows carry 0 as their start value because the real one
 * depends on the stage, and TextureStageDefault works it out from the row's D3DTSS number. All
 * data is constant, so lookups need no set-up and no order of calls.
 */
#include "platform/d3dx9/D3DXEffectStates.h"

#include "platform/d3d9/D3D9Types.h"

#include <iterator>
#include <strings.h>

namespace platform::effect
{
namespace
{
// The last column of kStates is a 32-bit word even for float states, so 1.0f is written as its bit
// pattern. A plain 1 there would be read as a tiny denormal float, close to zero. 0 needs no such
// constant, as 0.0f has all bits clear.
constexpr uint32_t kOne = 0x3F800000u; // 1.0f

// A row with a null name ends each of these tables, because kStates keeps no length beside the
// table. The end can't be told by the value: "false" is a real entry with value 0. Names here are
// all lower case, so keep new ones that way.
const NamedValue kBool[] = {{"true", 1}, {"false", 0}, {nullptr, 0}};
// Apart from kBool because depth buffering has a third setting: usew asks for a w-buffer and has
// the value 2, next to 1 for true and 0 for false.
const NamedValue kZBuffer[] = {{"true", 1}, {"false", 0}, {"usew", D3DZB_USEW}, {nullptr, 0}};
// The fill modes count from 1, so 0 is no valid FillMode; the row in kStates starts at solid.
const NamedValue kFill[] = {{"point", D3DFILL_POINT},
                            {"wireframe", D3DFILL_WIREFRAME},
                            {"solid", D3DFILL_SOLID},
                            {nullptr, 0}};
// Values count from 1 as well. ShadeMode starts at gouraud, which interpolates vertex colours,
// where flat takes one vertex's colour for the whole face.
const NamedValue kShade[] = {{"flat", D3DSHADE_FLAT},
                             {"gouraud", D3DSHADE_GOURAUD},
                             {"phong", D3DSHADE_PHONG},
                             {nullptr, 0}};
// Shared by SrcBlend, DestBlend and their two alpha counterparts. Plain transparency is srcalpha
// with invsrcalpha: at alpha 0.25 the result is 0.25 of the source plus 0.75 of the target. The
// start values one and zero simply overwrite the target. blendfactor and invblendfactor take their
// factor from the BlendFactor state, which starts as opaque white, so there they act like one and
// zero.
const NamedValue kBlend[] = {{"zero", D3DBLEND_ZERO},
                             {"one", D3DBLEND_ONE},
                             {"srccolor", D3DBLEND_SRCCOLOR},
                             {"invsrccolor", D3DBLEND_INVSRCCOLOR},
                             {"srcalpha", D3DBLEND_SRCALPHA},
                             {"invsrcalpha", D3DBLEND_INVSRCALPHA},
                             {"destalpha", D3DBLEND_DESTALPHA},
                             {"invdestalpha", D3DBLEND_INVDESTALPHA},
                             {"destcolor", D3DBLEND_DESTCOLOR},
                             {"invdestcolor", D3DBLEND_INVDESTCOLOR},
                             {"srcalphasat", D3DBLEND_SRCALPHASAT},
                             {"bothsrcalpha", D3DBLEND_BOTHSRCALPHA},
                             {"bothinvsrcalpha", D3DBLEND_BOTHINVSRCALPHA},
                             {"blendfactor", D3DBLEND_BLENDFACTOR},
                             {"invblendfactor", D3DBLEND_INVBLENDFACTOR},
                             {nullptr, 0}};
// subtract is source minus destination and revsubtract the reverse, so the two must not be
// swapped. With weighted values of 0.75 for the source and 0.25 for the target, add gives 1.0,
// subtract 0.5 and revsubtract -0.5, which a target without negative values stores as 0.
const NamedValue kBlendOp[] = {{"add", D3DBLENDOP_ADD},
                               {"subtract", D3DBLENDOP_SUBTRACT},
                               {"revsubtract", D3DBLENDOP_REVSUBTRACT},
                               {"min", D3DBLENDOP_MIN},
                               {"max", D3DBLENDOP_MAX},
                               {nullptr, 0}};
// The name tells which faces are dropped, not which are kept: ccw, the start value, removes
// triangles that appear counter-clockwise and draws the clockwise ones.
const NamedValue kCull[] = {
    {"none", D3DCULL_NONE}, {"cw", D3DCULL_CW}, {"ccw", D3DCULL_CCW}, {nullptr, 0}};
// Serves the depth, alpha and both stencil tests. The new value stands on the left and the stored
// or reference one on the right, except for stencil, where the reference stands on the left. ZFunc
// starts at lessequal, which lets a later pass draw the same geometry again at equal depth; less
// would reject it.
const NamedValue kCmp[] = {{"never", D3DCMP_NEVER},
                           {"less", D3DCMP_LESS},
                           {"equal", D3DCMP_EQUAL},
                           {"lessequal", D3DCMP_LESSEQUAL},
                           {"greater", D3DCMP_GREATER},
                           {"notequal", D3DCMP_NOTEQUAL},
                           {"greaterequal", D3DCMP_GREATEREQUAL},
                           {"always", D3DCMP_ALWAYS},
                           {nullptr, 0}};
// The sat forms stop at the ends of the range and the plain ones wrap round. In an 8-bit stencil
// buffer, incrsat leaves 255 at 255 while incr turns it into 0. Both the normal and the CCW_
// stencil states use this table.
const NamedValue kStencilOp[] = {{"keep", D3DSTENCILOP_KEEP},
                                 {"zero", D3DSTENCILOP_ZERO},
                                 {"replace", D3DSTENCILOP_REPLACE},
                                 {"incrsat", D3DSTENCILOP_INCRSAT},
                                 {"decrsat", D3DSTENCILOP_DECRSAT},
                                 {"invert", D3DSTENCILOP_INVERT},
                                 {"incr", D3DSTENCILOP_INCR},
                                 {"decr", D3DSTENCILOP_DECR},
                                 {nullptr, 0}};
// Used for table fog and vertex fog alike. linear works with FogStart and FogEnd, the two
// exponential modes with FogDensity. With the start values 0 and 1, linear at distance 0.25 gives
// (1 - 0.25) / (1 - 0) = 0.75, the share of the object's own colour that is kept.
const NamedValue kFog[] = {{"none", D3DFOG_NONE},
                           {"exp", D3DFOG_EXP},
                           {"exp2", D3DFOG_EXP2},
                           {"linear", D3DFOG_LINEAR},
                           {nullptr, 0}};
// Tells lighting whether a material colour comes from the material or from one of the two vertex
// colours. The four states using it start differently: diffuse at color1, specular at color2,
// ambient and emissive at material.
const NamedValue kMaterialSource[] = {{"material", D3DMCS_MATERIAL},
                                      {"color1", D3DMCS_COLOR1},
                                      {"color2", D3DMCS_COLOR2},
                                      {nullptr, 0}};
// These are bits, not a list of choices: red with blue is 1 | 4 = 5. The four together make 0xF,
// the start value of all four ColorWriteEnable states, which writes every channel.
const NamedValue kColorWrite[] = {
    {"red", 1}, {"green", 2}, {"blue", 4}, {"alpha", 8}, {nullptr, 0}};
// Bits again, one per texture coordinate direction: u with v is 1 | 2 = 3. No name stands for 0,
// the start value of Wrap0 to Wrap7, which means no wrapping.
const NamedValue kWrap[] = {{"u", D3DWRAP_U}, {"v", D3DWRAP_V}, {"w", D3DWRAP_W}, {nullptr, 0}};
// Shared by ColorOp and AlphaOp. The operations count from 1, disable being the first, so the 0 in
// those rows of kStates is no operation; TextureStageDefault has the real start values.
// premodulate and the two bumpenvmap operations act on the following stage too, so their effect
// can't be judged from one stage alone.
const NamedValue kTextureOp[] = {{"disable", D3DTOP_DISABLE},
                                 {"selectarg1", D3DTOP_SELECTARG1},
                                 {"selectarg2", D3DTOP_SELECTARG2},
                                 {"modulate", D3DTOP_MODULATE},
                                 {"modulate2x", D3DTOP_MODULATE2X},
                                 {"modulate4x", D3DTOP_MODULATE4X},
                                 {"add", D3DTOP_ADD},
                                 {"addsigned", D3DTOP_ADDSIGNED},
                                 {"addsigned2x", D3DTOP_ADDSIGNED2X},
                                 {"subtract", D3DTOP_SUBTRACT},
                                 {"addsmooth", D3DTOP_ADDSMOOTH},
                                 {"blenddiffusealpha", D3DTOP_BLENDDIFFUSEALPHA},
                                 {"blendtexturealpha", D3DTOP_BLENDTEXTUREALPHA},
                                 {"blendfactoralpha", D3DTOP_BLENDFACTORALPHA},
                                 {"blendtexturealphapm", D3DTOP_BLENDTEXTUREALPHAPM},
                                 {"blendcurrentalpha", D3DTOP_BLENDCURRENTALPHA},
                                 {"premodulate", D3DTOP_PREMODULATE},
                                 {"modulatealpha_addcolor", D3DTOP_MODULATEALPHA_ADDCOLOR},
                                 {"modulatecolor_addalpha", D3DTOP_MODULATECOLOR_ADDALPHA},
                                 {"modulateinvalpha_addcolor", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
                                 {"modulateinvcolor_addalpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
                                 {"bumpenvmap", D3DTOP_BUMPENVMAP},
                                 {"bumpenvmapluminance", D3DTOP_BUMPENVMAPLUMINANCE},
                                 {"dotproduct3", D3DTOP_DOTPRODUCT3},
                                 {"multiplyadd", D3DTOP_MULTIPLYADD},
                                 {"lerp", D3DTOP_LERP},
                                 {nullptr, 0}};
// The names up to constant choose a source and exclude each other. complement (0x10) and
// alphareplicate (0x20) are modifier bits added to a source: texture with complement is 2 | 0x10 =
// 0x12, one minus the texture's value. diffuse is 0, so a modifier on its own applies to the
// diffuse colour.
const NamedValue kTextureArg[] = {{"diffuse", D3DTA_DIFFUSE},
                                  {"current", D3DTA_CURRENT},
                                  {"texture", D3DTA_TEXTURE},
                                  {"tfactor", D3DTA_TFACTOR},
                                  {"specular", D3DTA_SPECULAR},
                                  {"temp", D3DTA_TEMP},
                                  {"constant", D3DTA_CONSTANT},
                                  {"complement", D3DTA_COMPLEMENT},
                                  {"alphareplicate", D3DTA_ALPHAREPLICATE},
                                  {nullptr, 0}};
// These names fill the upper 16 bits, while the lower 16 hold the number of a coordinate set.
// cameraspaceposition with set 1 is 0x20000 | 1 = 0x20001. passthru is 0, so a bare set number
// means the vertex's own coordinates.
const NamedValue kTexCoordIndex[] = {
    {"passthru", D3DTSS_TCI_PASSTHRU},
    {"cameraspacenormal", D3DTSS_TCI_CAMERASPACENORMAL},
    {"cameraspaceposition", D3DTSS_TCI_CAMERASPACEPOSITION},
    {"cameraspacereflectionvector", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
    {"spheremap", D3DTSS_TCI_SPHEREMAP},
    {nullptr, 0}};
// The count names are numbers from 1 to 4, of which one can be used at a time; projected is a
// separate bit, 256, added to a count. count3 with projected is 3 | 256 = 259: three coordinates
// come out of the transform and the first two are divided by the third.
const NamedValue kTransformFlags[] = {{"disable", D3DTTFF_DISABLE},
                                      {"count1", D3DTTFF_COUNT1},
                                      {"count2", D3DTTFF_COUNT2},
                                      {"count3", D3DTTFF_COUNT3},
                                      {"count4", D3DTTFF_COUNT4},
                                      {"projected", D3DTTFF_PROJECTED},
                                      {nullptr, 0}};
// Used for all three texture directions. border reads the sampler's BorderColor; mirroronce
// mirrors about 0 and then clamps, unlike mirror, which flips at every whole number.
const NamedValue kAddress[] = {{"wrap", D3DTADDRESS_WRAP},
                               {"mirror", D3DTADDRESS_MIRROR},
                               {"clamp", D3DTADDRESS_CLAMP},
                               {"border", D3DTADDRESS_BORDER},
                               {"mirroronce", D3DTADDRESS_MIRRORONCE},
                               {nullptr, 0}};
// One table for the magnification, minification and mip filters. none makes sense for MipFilter,
// where it turns mipmapping off and is the start value. The values aren't continuous: anisotropic
// is 3 and pyramidalquad 6, so don't number them by their place here.
const NamedValue kFilter[] = {{"none", D3DTEXF_NONE},
                              {"point", D3DTEXF_POINT},
                              {"linear", D3DTEXF_LINEAR},
                              {"anisotropic", D3DTEXF_ANISOTROPIC},
                              {"pyramidalquad", D3DTEXF_PYRAMIDALQUAD},
                              {"gaussianquad", D3DTEXF_GAUSSIANQUAD},
                              {nullptr, 0}};
// The type decides which other light states count: directional lights have no use for position,
// range or attenuation, and LightTheta and LightPhi shape only spot lights.
const NamedValue kLightType[] = {{"point", D3DLIGHT_POINT},
                                 {"spot", D3DLIGHT_SPOT},
                                 {"directional", D3DLIGHT_DIRECTIONAL},
                                 {nullptr, 0}};
// Flags and a number in one word. xyz to specular are bits, but the texN names put a count of
// coordinate sets in the bits from 8 up, so only one of them fits in a format: xyz with normal and
// tex1 is 0x002 | 0x010 | 0x100 = 0x112, while tex1 | tex2 would read as tex3 (0x300). tex0 adds
// nothing and merely spells out that there are no sets.
const NamedValue kFvf[] = {{"xyz", 0x002},   {"xyzrhw", 0x004},  {"normal", 0x010},
                           {"psize", 0x020}, {"diffuse", 0x040}, {"specular", 0x080},
                           {"tex0", 0x000},  {"tex1", 0x100},    {"tex2", 0x200},
                           {"tex3", 0x300},  {"tex4", 0x400},    {nullptr, 0}};

using K = StateKind;
using V = ValueType;

// clang-format off
const StateInfo kStates[] = {
    {"ZEnable", K::Render, D3DRS_ZENABLE, V::Dword, kZBuffer, false, 1},
    {"FillMode", K::Render, D3DRS_FILLMODE, V::Dword, kFill, false, D3DFILL_SOLID},
    {"ShadeMode", K::Render, D3DRS_SHADEMODE, V::Dword, kShade, false, D3DSHADE_GOURAUD},
    {"ZWriteEnable", K::Render, D3DRS_ZWRITEENABLE, V::Dword, kBool, false, 1},
    {"AlphaTestEnable", K::Render, D3DRS_ALPHATESTENABLE, V::Dword, kBool, false, 0},
    {"LastPixel", K::Render, D3DRS_LASTPIXEL, V::Dword, kBool, false, 1},
    {"SrcBlend", K::Render, D3DRS_SRCBLEND, V::Dword, kBlend, false, D3DBLEND_ONE},
    {"DestBlend", K::Render, D3DRS_DESTBLEND, V::Dword, kBlend, false, D3DBLEND_ZERO},
    {"CullMode", K::Render, D3DRS_CULLMODE, V::Dword, kCull, false, D3DCULL_CCW},
    {"ZFunc", K::Render, D3DRS_ZFUNC, V::Dword, kCmp, false, D3DCMP_LESSEQUAL},
    {"AlphaRef", K::Render, D3DRS_ALPHAREF, V::Dword, nullptr, false, 0},
    {"AlphaFunc", K::Render, D3DRS_ALPHAFUNC, V::Dword, kCmp, false, D3DCMP_ALWAYS},
    {"DitherEnable", K::Render, D3DRS_DITHERENABLE, V::Dword, kBool, false, 0},
    {"AlphaBlendEnable", K::Render, D3DRS_ALPHABLENDENABLE, V::Dword, kBool, false, 0},
    {"FogEnable", K::Render, D3DRS_FOGENABLE, V::Dword, kBool, false, 0},
    {"SpecularEnable", K::Render, D3DRS_SPECULARENABLE, V::Dword, kBool, false, 0},
    {"FogColor", K::Render, D3DRS_FOGCOLOR, V::Color, nullptr, false, 0},
    {"FogTableMode", K::Render, D3DRS_FOGTABLEMODE, V::Dword, kFog, false, D3DFOG_NONE},
    {"FogStart", K::Render, D3DRS_FOGSTART, V::Float, nullptr, false, 0},
    {"FogEnd", K::Render, D3DRS_FOGEND, V::Float, nullptr, false, kOne},
    {"FogDensity", K::Render, D3DRS_FOGDENSITY, V::Float, nullptr, false, kOne},
    {"RangeFogEnable", K::Render, D3DRS_RANGEFOGENABLE, V::Dword, kBool, false, 0},
    {"StencilEnable", K::Render, D3DRS_STENCILENABLE, V::Dword, kBool, false, 0},
    {"StencilFail", K::Render, D3DRS_STENCILFAIL, V::Dword, kStencilOp, false, D3DSTENCILOP_KEEP},
    {"StencilZFail", K::Render, D3DRS_STENCILZFAIL, V::Dword, kStencilOp, false, D3DSTENCILOP_KEEP},
    {"StencilPass", K::Render, D3DRS_STENCILPASS, V::Dword, kStencilOp, false, D3DSTENCILOP_KEEP},
    {"StencilFunc", K::Render, D3DRS_STENCILFUNC, V::Dword, kCmp, false, D3DCMP_ALWAYS},
    {"StencilRef", K::Render, D3DRS_STENCILREF, V::Dword, nullptr, false, 0},
    {"StencilMask", K::Render, D3DRS_STENCILMASK, V::Dword, nullptr, false, 0xFFFFFFFFu},
    {"StencilWriteMask", K::Render, D3DRS_STENCILWRITEMASK, V::Dword, nullptr, false, 0xFFFFFFFFu},
    {"TextureFactor", K::Render, D3DRS_TEXTUREFACTOR, V::Color, nullptr, false, 0xFFFFFFFFu},
    {"Wrap0", K::Render, D3DRS_WRAP0, V::Dword, kWrap, false, 0},
    {"Wrap1", K::Render, D3DRS_WRAP1, V::Dword, kWrap, false, 0},
    {"Wrap2", K::Render, D3DRS_WRAP2, V::Dword, kWrap, false, 0},
    {"Wrap3", K::Render, D3DRS_WRAP3, V::Dword, kWrap, false, 0},
    {"Wrap4", K::Render, D3DRS_WRAP4, V::Dword, kWrap, false, 0},
    {"Wrap5", K::Render, D3DRS_WRAP5, V::Dword, kWrap, false, 0},
    {"Wrap6", K::Render, D3DRS_WRAP6, V::Dword, kWrap, false, 0},
    {"Wrap7", K::Render, D3DRS_WRAP7, V::Dword, kWrap, false, 0},
    {"Clipping", K::Render, D3DRS_CLIPPING, V::Dword, kBool, false, 1},
    {"Lighting", K::Render, D3DRS_LIGHTING, V::Dword, kBool, false, 1},
    {"Ambient", K::Render, D3DRS_AMBIENT, V::Color, nullptr, false, 0},
    {"FogVertexMode", K::Render, D3DRS_FOGVERTEXMODE, V::Dword, kFog, false, D3DFOG_NONE},
    {"ColorVertex", K::Render, D3DRS_COLORVERTEX, V::Dword, kBool, false, 1},
    {"LocalViewer", K::Render, D3DRS_LOCALVIEWER, V::Dword, kBool, false, 1},
    {"NormalizeNormals", K::Render, D3DRS_NORMALIZENORMALS, V::Dword, kBool, false, 0},
    {"DiffuseMaterialSource", K::Render, D3DRS_DIFFUSEMATERIALSOURCE, V::Dword, kMaterialSource, false, D3DMCS_COLOR1},
    {"SpecularMaterialSource", K::Render, D3DRS_SPECULARMATERIALSOURCE, V::Dword, kMaterialSource, false, D3DMCS_COLOR2},
    {"AmbientMaterialSource", K::Render, D3DRS_AMBIENTMATERIALSOURCE, V::Dword, kMaterialSource, false, D3DMCS_MATERIAL},
    {"EmissiveMaterialSource", K::Render, D3DRS_EMISSIVEMATERIALSOURCE, V::Dword, kMaterialSource, false, D3DMCS_MATERIAL},
    {"VertexBlend", K::Render, D3DRS_VERTEXBLEND, V::Dword, nullptr, false, 0},
    {"ClipPlaneEnable", K::Render, D3DRS_CLIPPLANEENABLE, V::Dword, nullptr, false, 0},
    {"PointSize", K::Render, D3DRS_POINTSIZE, V::Float, nullptr, false, kOne},
    {"PointSize_Min", K::Render, D3DRS_POINTSIZE_MIN, V::Float, nullptr, false, kOne},
    {"PointSpriteEnable", K::Render, D3DRS_POINTSPRITEENABLE, V::Dword, kBool, false, 0},
    {"PointScaleEnable", K::Render, D3DRS_POINTSCALEENABLE, V::Dword, kBool, false, 0},
    {"PointScale_A", K::Render, D3DRS_POINTSCALE_A, V::Float, nullptr, false, kOne},
    {"PointScale_B", K::Render, D3DRS_POINTSCALE_B, V::Float, nullptr, false, 0},
    {"PointScale_C", K::Render, D3DRS_POINTSCALE_C, V::Float, nullptr, false, 0},
    {"MultiSampleAntialias", K::Render, D3DRS_MULTISAMPLEANTIALIAS, V::Dword, kBool, false, 1},
    {"MultiSampleMask", K::Render, D3DRS_MULTISAMPLEMASK, V::Dword, nullptr, false, 0xFFFFFFFFu},
    {"PointSize_Max", K::Render, D3DRS_POINTSIZE_MAX, V::Float, nullptr, false, 0x42800000u},
    {"IndexedVertexBlendEnable", K::Render, D3DRS_INDEXEDVERTEXBLENDENABLE, V::Dword, kBool, false, 0},
    {"ColorWriteEnable", K::Render, D3DRS_COLORWRITEENABLE, V::Dword, kColorWrite, false, 0xF},
    {"TweenFactor", K::Render, D3DRS_TWEENFACTOR, V::Float, nullptr, false, 0},
    {"BlendOp", K::Render, D3DRS_BLENDOP, V::Dword, kBlendOp, false, D3DBLENDOP_ADD},
    {"ScissorTestEnable", K::Render, D3DRS_SCISSORTESTENABLE, V::Dword, kBool, false, 0},
    {"SlopeScaleDepthBias", K::Render, D3DRS_SLOPESCALEDEPTHBIAS, V::Float, nullptr, false, 0},
    {"AntialiasedLineEnable", K::Render, D3DRS_ANTIALIASEDLINEENABLE, V::Dword, kBool, false, 0},
    {"TwoSidedStencilMode", K::Render, D3DRS_TWOSIDEDSTENCILMODE, V::Dword, kBool, false, 0},
    {"CCW_StencilFail", K::Render, D3DRS_CCW_STENCILFAIL, V::Dword, kStencilOp, false, D3DSTENCILOP_KEEP},
    {"CCW_StencilZFail", K::Render, D3DRS_CCW_STENCILZFAIL, V::Dword, kStencilOp, false, D3DSTENCILOP_KEEP},
    {"CCW_StencilPass", K::Render, D3DRS_CCW_STENCILPASS, V::Dword, kStencilOp, false, D3DSTENCILOP_KEEP},
    {"CCW_StencilFunc", K::Render, D3DRS_CCW_STENCILFUNC, V::Dword, kCmp, false, D3DCMP_ALWAYS},
    {"ColorWriteEnable1", K::Render, D3DRS_COLORWRITEENABLE1, V::Dword, kColorWrite, false, 0xF},
    {"ColorWriteEnable2", K::Render, D3DRS_COLORWRITEENABLE2, V::Dword, kColorWrite, false, 0xF},
    {"ColorWriteEnable3", K::Render, D3DRS_COLORWRITEENABLE3, V::Dword, kColorWrite, false, 0xF},
    {"BlendFactor", K::Render, D3DRS_BLENDFACTOR, V::Color, nullptr, false, 0xFFFFFFFFu},
    {"SRGBWriteEnable", K::Render, D3DRS_SRGBWRITEENABLE, V::Dword, kBool, false, 0},
    {"DepthBias", K::Render, D3DRS_DEPTHBIAS, V::Float, nullptr, false, 0},
    {"SeparateAlphaBlendEnable", K::Render, D3DRS_SEPARATEALPHABLENDENABLE, V::Dword, kBool, false, 0},
    {"SrcBlendAlpha", K::Render, D3DRS_SRCBLENDALPHA, V::Dword, kBlend, false, D3DBLEND_ONE},
    {"DestBlendAlpha", K::Render, D3DRS_DESTBLENDALPHA, V::Dword, kBlend, false, D3DBLEND_ZERO},
    {"BlendOpAlpha", K::Render, D3DRS_BLENDOPALPHA, V::Dword, kBlendOp, false, D3DBLENDOP_ADD},

    {"ColorOp", K::TextureStage, D3DTSS_COLOROP, V::Dword, kTextureOp, true, 0},
    {"ColorArg0", K::TextureStage, D3DTSS_COLORARG0, V::Dword, kTextureArg, true, 0},
    {"ColorArg1", K::TextureStage, D3DTSS_COLORARG1, V::Dword, kTextureArg, true, 0},
    {"ColorArg2", K::TextureStage, D3DTSS_COLORARG2, V::Dword, kTextureArg, true, 0},
    {"AlphaOp", K::TextureStage, D3DTSS_ALPHAOP, V::Dword, kTextureOp, true, 0},
    {"AlphaArg0", K::TextureStage, D3DTSS_ALPHAARG0, V::Dword, kTextureArg, true, 0},
    {"AlphaArg1", K::TextureStage, D3DTSS_ALPHAARG1, V::Dword, kTextureArg, true, 0},
    {"AlphaArg2", K::TextureStage, D3DTSS_ALPHAARG2, V::Dword, kTextureArg, true, 0},
    {"ResultArg", K::TextureStage, D3DTSS_RESULTARG, V::Dword, kTextureArg, true, 0},
    {"BumpEnvMat00", K::TextureStage, D3DTSS_BUMPENVMAT00, V::Float, nullptr, true, 0},
    {"BumpEnvMat01", K::TextureStage, D3DTSS_BUMPENVMAT01, V::Float, nullptr, true, 0},
    {"BumpEnvMat10", K::TextureStage, D3DTSS_BUMPENVMAT10, V::Float, nullptr, true, 0},
    {"BumpEnvMat11", K::TextureStage, D3DTSS_BUMPENVMAT11, V::Float, nullptr, true, 0},
    {"BumpEnvLScale", K::TextureStage, D3DTSS_BUMPENVLSCALE, V::Float, nullptr, true, 0},
    {"BumpEnvLOffset", K::TextureStage, D3DTSS_BUMPENVLOFFSET, V::Float, nullptr, true, 0},
    {"TexCoordIndex", K::TextureStage, D3DTSS_TEXCOORDINDEX, V::Dword, kTexCoordIndex, true, 0},
    {"TextureTransformFlags", K::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, V::Dword, kTransformFlags, true, 0},
    {"Constant", K::TextureStage, D3DTSS_CONSTANT, V::Color, nullptr, true, 0},

    {"AddressU", K::Sampler, D3DSAMP_ADDRESSU, V::Dword, kAddress, true, D3DTADDRESS_WRAP},
    {"AddressV", K::Sampler, D3DSAMP_ADDRESSV, V::Dword, kAddress, true, D3DTADDRESS_WRAP},
    {"AddressW", K::Sampler, D3DSAMP_ADDRESSW, V::Dword, kAddress, true, D3DTADDRESS_WRAP},
    {"BorderColor", K::Sampler, D3DSAMP_BORDERCOLOR, V::Color, nullptr, true, 0},
    {"MagFilter", K::Sampler, D3DSAMP_MAGFILTER, V::Dword, kFilter, true, D3DTEXF_POINT},
    {"MinFilter", K::Sampler, D3DSAMP_MINFILTER, V::Dword, kFilter, true, D3DTEXF_POINT},
    {"MipFilter", K::Sampler, D3DSAMP_MIPFILTER, V::Dword, kFilter, true, D3DTEXF_NONE},
    {"MipMapLodBias", K::Sampler, D3DSAMP_MIPMAPLODBIAS, V::Float, nullptr, true, 0},
    {"MaxMipLevel", K::Sampler, D3DSAMP_MAXMIPLEVEL, V::Dword, nullptr, true, 0},
    {"MaxAnisotropy", K::Sampler, D3DSAMP_MAXANISOTROPY, V::Dword, nullptr, true, 1},
    {"SRGBTexture", K::Sampler, D3DSAMP_SRGBTEXTURE, V::Dword, kBool, true, 0},

    {"Texture", K::Texture, 0, V::Texture, nullptr, true, 0},
    {"Sampler", K::SamplerBinding, 0, V::Sampler, nullptr, true, 0},
    {"VertexShader", K::VertexShader, 0, V::Shader, nullptr, false, 0},
    {"PixelShader", K::PixelShader, 0, V::Shader, nullptr, false, 0},

    {"WorldTransform", K::Transform, D3DTS_WORLD, V::Matrix, nullptr, true, 0},
    {"ViewTransform", K::Transform, D3DTS_VIEW, V::Matrix, nullptr, false, 0},
    {"ProjectionTransform", K::Transform, D3DTS_PROJECTION, V::Matrix, nullptr, false, 0},
    {"TextureTransform", K::Transform, D3DTS_TEXTURE0, V::Matrix, nullptr, true, 0},

    {"VertexShaderConstantF", K::VertexConstantF, 0, V::Floats, nullptr, true, 0},
    {"VertexShaderConstant", K::VertexConstantF, 0, V::Floats, nullptr, true, 0},
    {"VertexShaderConstant4", K::VertexConstantF, 0, V::Floats, nullptr, true, 0},
    {"VertexShaderConstantI", K::VertexConstantI, 0, V::Ints, nullptr, true, 0},
    {"VertexShaderConstantB", K::VertexConstantB, 0, V::Bools, nullptr, true, 0},
    {"PixelShaderConstantF", K::PixelConstantF, 0, V::Floats, nullptr, true, 0},
    {"PixelShaderConstant", K::PixelConstantF, 0, V::Floats, nullptr, true, 0},
    {"PixelShaderConstant4", K::PixelConstantF, 0, V::Floats, nullptr, true, 0},
    {"PixelShaderConstantI", K::PixelConstantI, 0, V::Ints, nullptr, true, 0},
    {"PixelShaderConstantB", K::PixelConstantB, 0, V::Bools, nullptr, true, 0},

    {"FVF", K::FVF, 0, V::Dword, kFvf, false, 0},
    {"NPatchMode", K::NPatchMode, 0, V::Float, nullptr, false, 0},
    {"LightEnable", K::LightEnable, 0, V::Dword, kBool, true, 0},
    {"LightType", K::Light, LightType, V::Dword, kLightType, true, 0},
    {"LightDiffuse", K::Light, LightDiffuse, V::Float4, nullptr, true, 0},
    {"LightSpecular", K::Light, LightSpecular, V::Float4, nullptr, true, 0},
    {"LightAmbient", K::Light, LightAmbient, V::Float4, nullptr, true, 0},
    {"LightPosition", K::Light, LightPosition, V::Float3, nullptr, true, 0},
    {"LightDirection", K::Light, LightDirection, V::Float3, nullptr, true, 0},
    {"LightRange", K::Light, LightRange, V::Float, nullptr, true, 0},
    {"LightFalloff", K::Light, LightFalloff, V::Float, nullptr, true, 0},
    {"LightAttenuation0", K::Light, LightAttenuation0, V::Float, nullptr, true, 0},
    {"LightAttenuation1", K::Light, LightAttenuation1, V::Float, nullptr, true, 0},
    {"LightAttenuation2", K::Light, LightAttenuation2, V::Float, nullptr, true, 0},
    {"LightTheta", K::Light, LightTheta, V::Float, nullptr, true, 0},
    {"LightPhi", K::Light, LightPhi, V::Float, nullptr, true, 0},
    {"MaterialDiffuse", K::Material, MaterialDiffuse, V::Float4, nullptr, false, 0},
    {"MaterialAmbient", K::Material, MaterialAmbient, V::Float4, nullptr, false, 0},
    {"MaterialSpecular", K::Material, MaterialSpecular, V::Float4, nullptr, false, 0},
    {"MaterialEmissive", K::Material, MaterialEmissive, V::Float4, nullptr, false, 0},
    {"MaterialPower", K::Material, MaterialPower, V::Float, nullptr, false, 0},
};
// clang-format on

bool SameName(const char* a, std::string_view b)
{
    // The sizes must match first. strncasecmp looks at no more than b.size() characters, so
    // without that test "Texture" would match the earlier row "TextureFactor". The bound is needed
    // too, since a string_view need not end in a null character. a must not be null; an empty b
    // matches no state, as no row has an empty name.
    return std::string_view(a).size() == b.size() && strncasecmp(a, b.data(), b.size()) == 0;
}
} // namespace

// Finds a state by name, ignoring case, so "cullmode" and "CullMode" give the same row.
// inSamplerBlock narrows the search to what a sampler's own state list may hold; without it
// sampler states are found as well, so a pass can name them. Null covers both an unknown name and
// one not allowed in that place, and the caller can't tell the two apart. The pointer stays valid
// for the whole run and must not be freed.
const StateInfo* FindState(std::string_view name, bool inSamplerBlock)
{
    // kStates has no closing null row, unlike the NamedValue tables; the loop takes its length
    // from the array. Adding such a row would hand SameName a null pointer.
    for (const StateInfo& s : kStates)
    {
        if (!SameName(s.name, name))
            continue;
        // Rejects a known name in the wrong place, such as CullMode inside a sampler. The
        // "Sampler" row is refused as well, its kind being SamplerBinding rather than Sampler.
        // Giving up here instead of searching on loses nothing, because no name occurs twice in
        // the table.
        if (inSamplerBlock && s.kind != StateKind::Sampler && s.kind != StateKind::Texture)
            return nullptr;
        // Several names can lead to equal settings: VertexShaderConstant, VertexShaderConstantF
        // and VertexShaderConstant4 have rows that differ only in the name, so compare kind and
        // number, not row addresses, to see whether two states are the same.
        return &s;
    }
    return nullptr;
}

// Gives the value a texture stage state has before anything sets it, for a D3DTSS number and a
// stage counted from 0. Use it instead of the last column of kStates, which is 0 in every texture
// stage row. The result is a raw 32-bit word, with floats as their bits.
uint32_t TextureStageDefault(uint32_t type, uint32_t stage)
{
    // Only D3DTSS numbers belong here. Render and sampler states are numbered separately and
    // overlap with them: D3DSAMP_ADDRESSU and D3DTSS_COLOROP are both 1, so the kind of the row
    // has to be checked before the call.
    switch (type)
    {
    // Only stage 0 is active at first, multiplying texture and current colour. The fixed pipeline
    // stops at the first stage whose colour operation is disable, so stage 1 ends the chain until
    // it is set.
    case D3DTSS_COLOROP:
        return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    // Stage 0 passes on its first argument, which is the texture's alpha by the case below; the
    // vertex alpha has no part in it until AlphaOp is changed.
    case D3DTSS_ALPHAOP:
        return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    // The same in every stage, even those that start disabled, so enabling a stage's operation is
    // enough to make it read its own texture.
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1:
        return D3DTA_TEXTURE;
    // Must be listed, as the 0 of the default case would mean diffuse. In stage 0 the two come to
    // the same, since current is the diffuse colour there; from stage 1 on, current is the result
    // of the stage before.
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG:
        return D3DTA_CURRENT;
    // Each stage reads the coordinate set of its own number: stage 3 gives 3, with the upper bits
    // 0 for passthru. A fixed 0 would make every stage share the first set.
    case D3DTSS_TEXCOORDINDEX:
        return stage;
    // 0 is right for the remaining states: 0.0f for the bump mapping floats, disable for
    // TextureTransformFlags and transparent black for Constant. A number that is no texture stage
    // state also ends up here and gives 0 without any error.
    default:
        return 0;
    }
}
} // namespace platform::effect
