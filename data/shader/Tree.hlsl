// Trees moved by the wind on the graphics card. Each vertex carries its wind matrix index and
// weight in texture set 1; the four wind matrices ("g_amWindMatrices", rows of a row-vector
// transform) bend it in the tree's own space, weighted as the software path does. Leaves are
// stored at their centres: texture set 2 names the corner of the leaf cluster table
// ("g_avLeafClusters") and the level's leaf size, and the corner is added facing the camera.
float4x4 WorldViewProj : register(c0);
float4x4 World : register(c4);
float4x4 WorldView : register(c8);
float4x4 Proj : register(c12);
float4 g_amWindMatrices[16] : register(c16); // four matrices, row by row
float4 SunLightDirectionWS : register(c32);
float4 SunLightAmbient : register(c33);
float4 SunLightDiffuse : register(c34);
float4 MaterialDiffuse : register(c35);
float4 MaterialAmbient : register(c36);
float4 MaterialEmissive : register(c37);
float4 g_avLeafClusters[192] : register(c40); // 48 clusters x 4 corners: (x, y, 0, 0)
sampler2D BaseMap : register(s0);
sampler2D ShadowMap : register(s1);
sampler2D NormalMap : register(s2);

struct BranchVertex
{
    float4 position : POSITION;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
    float2 wind : TEXCOORD1; // (matrix index, weight)
    float2 shadowUv : TEXCOORD2;
};

struct BranchNBTVertex
{
    float4 position : POSITION;
    float3 normal : NORMAL;
    float3 binormal : BINORMAL;
    float3 tangent : TANGENT;
    float2 uv : TEXCOORD0;
    float2 wind : TEXCOORD1;
    float2 shadowUv : TEXCOORD2;
};

struct LeafVertex
{
    float4 position : POSITION;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
    float2 wind : TEXCOORD1;
    float2 corner : TEXCOORD2; // (cluster x 4 + corner, leaf size)
};

struct LitOutput
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
    float2 shadowUv : TEXCOORD1;
};

struct LitPixel
{
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
    float2 shadowUv : TEXCOORD1;
};

struct NBTOutput
{
    float4 position : POSITION;
    float4 color : COLOR0;   // ambient and emissive
    float4 diffuse : COLOR1; // the sun's full diffuse light
    float2 uv : TEXCOORD0;
    float2 shadowUv : TEXCOORD1;
    float3 toSun : TEXCOORD2; // in the surface's own frame
};

struct NBTPixel
{
    float4 color : COLOR0;
    float4 diffuse : COLOR1;
    float2 uv : TEXCOORD0;
    float2 shadowUv : TEXCOORD1;
    float3 toSun : TEXCOORD2;
};

struct PickOutput
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

// The rest position bent by its wind matrix, blended by the weight.
float3 Blown(float3 rest, float2 wind)
{
    int row = (int)(clamp(wind.x, 0.0, 3.0) + 0.5) * 4;
    float3 moved = rest.x * g_amWindMatrices[row].xyz + rest.y * g_amWindMatrices[row + 1].xyz +
                   rest.z * g_amWindMatrices[row + 2].xyz + g_amWindMatrices[row + 3].xyz;
    return lerp(rest, moved, wind.y);
}

float3 ToSun()
{
    return -normalize(SunLightDirectionWS.xyz);
}

float4 Lit(float3 normal, float shade)
{
    float3 n = normalize(mul(normal, (float3x3)World));
    float diffuse = saturate(dot(n, ToSun())) * shade;
    float3 light = MaterialEmissive.rgb + MaterialAmbient.rgb * SunLightAmbient.rgb +
                   MaterialDiffuse.rgb * SunLightDiffuse.rgb * diffuse;
    return float4(saturate(light), MaterialDiffuse.a);
}

// A leaf's corner facing the camera, around its wind-moved centre.
float4 LeafCorner(LeafVertex v)
{
    float4 centre = float4(Blown(v.position.xyz, v.wind), 1.0);
    float4 view = mul(centre, WorldView);
    int corner = (int)(fmod(v.corner.x, 192.0) + 0.5);
    view.xy += g_avLeafClusters[corner].xy * v.corner.y;
    return mul(view, Proj);
}

LitOutput BranchVS(BranchVertex v)
{
    LitOutput o;
    o.position = mul(float4(Blown(v.position.xyz, v.wind), 1.0), WorldViewProj);
    o.color = Lit(v.normal, 1.0);
    o.uv = v.uv;
    o.shadowUv = v.shadowUv;
    return o;
}

NBTOutput BranchNBTVS(BranchNBTVertex v)
{
    NBTOutput o;
    o.position = mul(float4(Blown(v.position.xyz, v.wind), 1.0), WorldViewProj);
    // The normal map lights the surface; the vertex colour keeps the ambient and emissive part.
    o.color = float4(saturate(MaterialEmissive.rgb + MaterialAmbient.rgb * SunLightAmbient.rgb),
                     MaterialDiffuse.a);
    o.diffuse = float4(MaterialDiffuse.rgb * SunLightDiffuse.rgb, 1.0);
    float3x3 world = (float3x3)World;
    float3 toSun = ToSun();
    o.toSun = float3(dot(normalize(mul(v.tangent, world)), toSun),
                     dot(normalize(mul(v.binormal, world)), toSun),
                     dot(normalize(mul(v.normal, world)), toSun));
    o.uv = v.uv;
    o.shadowUv = v.shadowUv;
    return o;
}

// Leaves are lit from both sides: a leaf seen against the sun still shows half its light.
LitOutput LeafVS(LeafVertex v)
{
    LitOutput o;
    o.position = LeafCorner(v);
    float3 n = normalize(mul(v.normal, (float3x3)World));
    float diffuse = 0.5 + 0.5 * abs(dot(n, ToSun()));
    o.color = float4(saturate(MaterialEmissive.rgb + MaterialAmbient.rgb * SunLightAmbient.rgb +
                              MaterialDiffuse.rgb * SunLightDiffuse.rgb * diffuse),
                     MaterialDiffuse.a);
    o.uv = v.uv;
    o.shadowUv = v.uv;
    return o;
}

PickOutput BranchPickVS(BranchVertex v)
{
    PickOutput o;
    o.position = mul(float4(Blown(v.position.xyz, v.wind), 1.0), WorldViewProj);
    o.uv = v.uv;
    return o;
}

PickOutput BranchNBTPickVS(BranchNBTVertex v)
{
    PickOutput o;
    o.position = mul(float4(Blown(v.position.xyz, v.wind), 1.0), WorldViewProj);
    o.uv = v.uv;
    return o;
}

PickOutput LeafPickVS(LeafVertex v)
{
    PickOutput o;
    o.position = LeafCorner(v);
    o.uv = v.uv;
    return o;
}

// Bark or frond: the base map darkened by the self-shadow map.
float4 ShadowedPS(LitPixel p) : COLOR
{
    float4 base = tex2D(BaseMap, p.uv);
    float shade = tex2D(ShadowMap, p.shadowUv).r;
    return float4(base.rgb * p.color.rgb * shade, base.a * p.color.a);
}

float4 BranchNBTPS(NBTPixel p) : COLOR
{
    float4 base = tex2D(BaseMap, p.uv);
    float3 n = normalize(tex2D(NormalMap, p.uv).xyz * 2.0 - 1.0);
    float diffuse = saturate(dot(n, normalize(p.toSun)));
    float3 light = saturate(p.color.rgb + p.diffuse.rgb * diffuse);
    float shade = tex2D(ShadowMap, p.shadowUv).r;
    return float4(base.rgb * light * shade, base.a * p.color.a);
}

float4 LeafPS(LitPixel p) : COLOR
{
    float4 base = tex2D(BaseMap, p.uv);
    return float4(base.rgb * p.color.rgb, base.a * p.color.a);
}
