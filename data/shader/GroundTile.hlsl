// Ground tile programs. Each pass adds three surfaces weighted by one blend map; the pass that
// draws first also adds what is laid over all surfaces (snow by the weight map, the specular
// light, the ground under water with its caustics and the fog colour), the later passes are
// added on top with the same fog and weight factors so that the sum is one blended ground.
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

// The three surfaces of this pass, lit and tinted, without what only the first pass adds.
float3 Surfaces(GroundPixel p, out float weight)
{
    float3 b = tex2D(BlendMap, p.blend.xy).rgb;
    float3 surfaces = b.r * tex2D(Surface0, p.tiling).rgb + b.g * tex2D(Surface1, p.tiling).rgb +
                      b.b * tex2D(Surface2, p.tiling).rgb;
    weight = tex2D(WeightMap, p.blend.xy).a;
    float3 tint = lerp(GroundBlendColorMin.rgb, GroundBlendColorMax.rgb, p.blend.z);
    return surfaces * (1.0 - weight) * tint * p.light.rgb;
}

float3 Snow(GroundPixel p, float weight)
{
    float3 tint = lerp(GroundBlendColorMin.rgb, GroundBlendColorMax.rgb, p.blend.z);
    return weight * tex2D(SnowMap, p.tiling).rgb * tint * p.light.rgb + p.specular.rgb;
}

float4 GroundTileFirstPS(GroundPixel p) : COLOR
{
    float weight;
    float3 c = Surfaces(p, weight) + Snow(p, weight);
    float fog = p.light.a;
    return float4(c * (1.0 - fog) + FogColor.rgb * fog, 1.0);
}

float4 GroundTileNextPS(GroundPixel p) : COLOR
{
    float weight;
    float3 c = Surfaces(p, weight);
    return float4(c * (1.0 - p.light.a), 1.0);
}

float4 GroundTileFirstDeepSeaPS(GroundPixel p) : COLOR
{
    float weight;
    float3 c = Surfaces(p, weight) + Snow(p, weight);
    float depth = saturate(p.deepSea.x);
    float3 caustics = tex2D(CausticMap, p.tiling * CAUST_ITERATION_FACTOR.x).rgb;
    c = c * (1.0 - depth) + depth * (WATERGROUND_COLOR.rgb + caustics) * p.light.rgb;
    float fog = p.light.a;
    return float4(c * (1.0 - fog) + FogColor.rgb * fog, 1.0);
}

float4 GroundTileNextDeepSeaPS(GroundPixel p) : COLOR
{
    float weight;
    float3 c = Surfaces(p, weight) * (1.0 - saturate(p.deepSea.x));
    return float4(c * (1.0 - p.light.a), 1.0);
}
