// Parameters of every kind the effect library classifies, all read by one technique.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4x4 WvpInvT : worldviewprojit;
row_major float4x4 WorldInvRows : WORLDI;
float4x3 Bones[20] : SKINBONEMATRIX3;
float4x4 DarkTex : TexTransformDark;
float4x4 DecalTex : TexTransformDecal < int NTMIndex = 2; >;
float Time : time;
float SinTime : sin_time;
float4 Diffuse : MaterialDiffuse;
float Skipped : StandardsGlobal = 1.0;

float4 Tint
<
    string UIWidget = "Color";
    string UIHelp = "Tint of the surface";
    float4 UIMin = {0, 0, 0, 0};
    float4 UIMax = {1, 1, 1, 1};
> = {0.5, 0.25, 1.0, 1.0};
float3 Tint3 < bool color = true; > = {1.0, 0.5, 0.25};
float2 Offset < float2 uimin = {-1, -1}; float2 uimax = {1, 1}; > = {0.25, 0.5};
float4 Plain : NotAnEngineValue = {1, 2, 3, 4};
float Gloss < float UIMin = -1.0; float UIMax = 0.0; > = 2.5;
float gloss = 1.0;
float Bright < float min = 0.5; float max = 2.0; > = 1.0;
int AlphaCut : ATTRIBUTE < int min = 0; int max = 255; > = 128;
bool Shown < string UIWidget = "None"; > = true;
float4x4 Frame = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
float Shininess : GLOBAL = 4.0;
float4 SunColor : GLOBAL = {1, 1, 0.5, 1};

texture BaseMap < string NTM = "base"; >;
texture DecalMap < string NTM = "Decal"; int NTMIndex = 1; >;
texture AutoA;
texture AutoB < string NTM = "shader"; >;
texture Missing < string name = "no_such_file.dds"; >;
texture Procedural < string function = "MakeNoise"; >;
texture Volume < string function = "MakeFog"; string target = "tx_1_1"; string type = "Volume"; >;

technique All
{
    pass P0
    {
        ZEnable = true;
    }
}
