// Ground tile programs. A blend map weights three surfaces. Up to three blend maps are summed in
// one pass (2 + 3 + 3 blend maps and surfaces, the weight, snow and caustic maps: 15 samplers);
// tiles with more blend maps draw one pass per blend map. The pass that draws first also adds
// what is laid over all surfaces (snow by the weight map, the specular light, the ground under
// water with its caustics and the fog colour), the later passes are added on top with the same
// fog and weight factors so that the sum is one blended ground.
//
// Vertex colour: red and green the blend-map coordinate, blue the highlight value. Texture
// set 0 the surface tiling, set 1 (deep sea) the deep-sea value in u (negative when dry).

float4x4 WorldViewProj : register(c0);
float4x4 World : register(c4);
float4 EyePos : register(c8);
float4 SunLightDirectionWS : register(c9);
float4 FogNearDist : register(c10);
float4 FogFarDist : register(c11);
float4 FogDensity : register(c12);
float4 SunLightAmbient : register(c13);
float4 SunLightDiffuse : register(c14);
float4 SunLightSpecular : register(c15);

float4 GroundBlendColorMin : register(c0);
float4 GroundBlendColorMax : register(c1);
float4 FogColor : register(c2);
float4 WATERGROUND_COLOR : register(c3);
float4 CAUST_ITERATION_FACTOR : register(c4);

sampler2D BlendMap : register(s0);
sampler2D Surface0 : register(s1);
sampler2D Surface1 : register(s2);
sampler2D Surface2 : register(s3);
sampler2D WeightMap : register(s4);
sampler2D SnowMap : register(s5);
sampler2D CausticMap : register(s6);
// The second and third blend map of a tile drawn in one pass, with their surfaces.
sampler2D BlendMap1 : register(s7);
sampler2D Surface3 : register(s8);
sampler2D Surface4 : register(s9);
sampler2D Surface5 : register(s10);
sampler2D BlendMap2 : register(s11);
sampler2D Surface6 : register(s12);
sampler2D Surface7 : register(s13);
sampler2D Surface8 : register(s14);

struct GroundVertex
{
    float4 position : POSITION;
    float3 normal : NORMAL;
    float4 color : COLOR0;
    float2 tiling : TEXCOORD0;
};

struct DeepSeaVertex
{
    float4 position : POSITION;
    float3 normal : NORMAL;
    float4 color : COLOR0;
    float2 tiling : TEXCOORD0;
    float2 deepSea : TEXCOORD1;
};

struct GroundOutput
{
    float4 position : POSITION;
    float4 light : COLOR0;    // rgb diffuse light, a fog amount
    float4 specular : COLOR1;
    float2 tiling : TEXCOORD0;
    float3 blend : TEXCOORD1; // xy blend-map coordinate, z highlight value
    float2 deepSea : TEXCOORD2;
};

// What the pixel programs receive of it.
struct GroundPixel
{
    float4 light : COLOR0;
    float4 specular : COLOR1;
    float2 tiling : TEXCOORD0;
    float3 blend : TEXCOORD1;
    float2 deepSea : TEXCOORD2;
};

GroundOutput Light(float4 position, float3 normal, float4 color, float2 tiling)
{
    GroundOutput o;
    o.position = mul(position, WorldViewProj);
    float3 world = mul(position, World).xyz;
    float3 n = normalize(mul(normal, (float3x3)World));
    float3 toSun = -normalize(SunLightDirectionWS.xyz);
    float3 toEye = normalize(EyePos.xyz - world);
    float diffuse = saturate(dot(n, toSun));
    float shine = pow(saturate(dot(reflect(-toSun, n), toEye)), 8.0);
    float range = max(FogFarDist.x - FogNearDist.x, 0.001);
    float fog = saturate((distance(EyePos.xyz, world) - FogNearDist.x) / range);
    o.light = float4(SunLightAmbient.rgb + SunLightDiffuse.rgb * diffuse,
                     fog * saturate(FogDensity.x));
    o.specular = float4(SunLightSpecular.rgb * shine * diffuse, 0.0);
    o.tiling = tiling;
    o.blend = color.rgb;
    o.deepSea = float2(0.0, 0.0);
    return o;
}

GroundOutput GroundTileVS(GroundVertex v)
{
    return Light(v.position, v.normal, v.color, v.tiling);
}

GroundOutput GroundTileDeepSeaVS(DeepSeaVertex v)
{
    GroundOutput o = Light(v.position, v.normal, v.color, v.tiling);
    o.deepSea = v.deepSea;
    return o;
}

// The surfaces of each blend map, weighted by it, before light and tint.
float3 Set0(GroundPixel p)
{
    float3 b = tex2D(BlendMap, p.blend.xy).rgb;
    return b.r * tex2D(Surface0, p.tiling).rgb + b.g * tex2D(Surface1, p.tiling).rgb +
           b.b * tex2D(Surface2, p.tiling).rgb;
}

float3 Set1(GroundPixel p)
{
    float3 b = tex2D(BlendMap1, p.blend.xy).rgb;
    return b.r * tex2D(Surface3, p.tiling).rgb + b.g * tex2D(Surface4, p.tiling).rgb +
           b.b * tex2D(Surface5, p.tiling).rgb;
}

float3 Set2(GroundPixel p)
{
    float3 b = tex2D(BlendMap2, p.blend.xy).rgb;
    return b.r * tex2D(Surface6, p.tiling).rgb + b.g * tex2D(Surface7, p.tiling).rgb +
           b.b * tex2D(Surface8, p.tiling).rgb;
}

// Summed surfaces lit and tinted, without what only the first pass adds.
float3 Lit(GroundPixel p, float3 surfaces, out float weight)
{
    weight = tex2D(WeightMap, p.blend.xy).a;
    float3 tint = lerp(GroundBlendColorMin.rgb, GroundBlendColorMax.rgb, p.blend.z);
    return surfaces * (1.0 - weight) * tint * p.light.rgb;
}

// The three surfaces of the pass's blend map in sampler 0.
float3 Surfaces(GroundPixel p, out float weight)
{
    return Lit(p, Set0(p), weight);
}

float3 Snow(GroundPixel p, float weight)
{
    float3 tint = lerp(GroundBlendColorMin.rgb, GroundBlendColorMax.rgb, p.blend.z);
    return weight * tex2D(SnowMap, p.tiling).rgb * tint * p.light.rgb + p.specular.rgb;
}

// The first pass over the given surfaces: snow, specular light and fog added.
float4 First(GroundPixel p, float3 surfaces)
{
    float weight;
    float3 c = Lit(p, surfaces, weight) + Snow(p, weight);
    float fog = p.light.a;
    return float4(c * (1.0 - fog) + FogColor.rgb * fog, 1.0);
}

// The first pass in the deep sea: the ground fades into the water ground with its caustics.
float4 FirstDeepSea(GroundPixel p, float3 surfaces)
{
    float weight;
    float3 c = Lit(p, surfaces, weight) + Snow(p, weight);
    float depth = saturate(p.deepSea.x);
    float3 caustics = tex2D(CausticMap, p.tiling * CAUST_ITERATION_FACTOR.x).rgb;
    c = c * (1.0 - depth) + depth * (WATERGROUND_COLOR.rgb + caustics) * p.light.rgb;
    float fog = p.light.a;
    return float4(c * (1.0 - fog) + FogColor.rgb * fog, 1.0);
}

float4 GroundTileFirstPS(GroundPixel p) : COLOR
{
    return First(p, Set0(p));
}

float4 GroundTileTwoMapsPS(GroundPixel p) : COLOR
{
    return First(p, Set0(p) + Set1(p));
}

float4 GroundTileThreeMapsPS(GroundPixel p) : COLOR
{
    return First(p, Set0(p) + Set1(p) + Set2(p));
}

float4 GroundTileNextPS(GroundPixel p) : COLOR
{
    float weight;
    float3 c = Surfaces(p, weight);
    return float4(c * (1.0 - p.light.a), 1.0);
}

float4 GroundTileFirstDeepSeaPS(GroundPixel p) : COLOR
{
    return FirstDeepSea(p, Set0(p));
}

float4 GroundTileTwoMapsDeepSeaPS(GroundPixel p) : COLOR
{
    return FirstDeepSea(p, Set0(p) + Set1(p));
}

float4 GroundTileThreeMapsDeepSeaPS(GroundPixel p) : COLOR
{
    return FirstDeepSea(p, Set0(p) + Set1(p) + Set2(p));
}

float4 GroundTileNextDeepSeaPS(GroundPixel p) : COLOR
{
    float weight;
    float3 c = Surfaces(p, weight) * (1.0 - saturate(p.deepSea.x));
    return float4(c * (1.0 - p.light.a), 1.0);
}
