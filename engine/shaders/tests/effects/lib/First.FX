// Found by the folder walk whatever the letter case of its extension.
float4 Tint = {1, 0, 0, 1};

technique Red < string shadername = "Red"; int implementation = 0; >
{
    pass P0 { TextureFactor = <Tint>; ZEnable = false; }
}

technique RedFast < string shadername = "Red"; int implementation = 1; >
{
    pass P0 { Lighting = false; }
}

technique Loose
{
    pass P0 { ZEnable = true; }
}
