// Techniques gathered into shaders by "shadername" and "implementation".
float4 Tint = {1, 1, 1, 1};
float Gloss = 2.0;
float NeverUsed = 1.0;

technique Lit
<
    string shadername = "Surface";
    int implementation = 0;
    string description = "Two passes";
    string nbtmethod = "vav";
    int userversion = 3;
    int bonesperpartition = 20;
    bool usesnirenderstate = true;
>
{
    pass P0 { TextureFactor = <Tint>; }
    pass P1 { ZEnable = true; MaterialPower = <Gloss>; }
}

technique Cheap < string shadername = "Surface"; int implementation = 1; string nbtmethod = "Max"; >
{
    pass P0 { Lighting = false; }
}

technique Plain
{
    pass P0 { ZEnable = true; }
}

technique First < string shadername = "Other"; int implementation = 0; >
{
    pass P0 { Lighting = true; }
}

technique Second < string shadername = "Other"; int implementation = 0; >
{
    pass P0 { Lighting = false; }
}

technique SoftOnly < bool softwarevprequired = true; >
{
    pass P0 { ZEnable = true; }
}
