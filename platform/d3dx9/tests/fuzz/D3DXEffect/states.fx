float a[3] = {1, 2, 3};
string s < int i = 2; > = "x";
technique T { pass P { CullMode = None; LightEnable[1] = true; LightType[1] = Spot; LightRange[1] = 4; FVF = XYZ | DIFFUSE; NPatchMode = 2; VertexShaderConstantI[2] = {1, 2, 3, 4}; PixelShaderConstantB[1] = {true, false}; ProjectionTransform = <m>; } }
float4x4 m;
