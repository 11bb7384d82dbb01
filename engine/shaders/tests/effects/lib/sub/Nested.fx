// Only found when the folder walk recurses.
technique Nested < string shadername = "Deep"; >
{
    pass P0 { ZEnable = true; }
}
