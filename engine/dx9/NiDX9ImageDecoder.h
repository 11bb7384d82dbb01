#pragma once
// The image decoder the renderer hands to the texture-file layer (platform/d3dx9) at start-up:
// BMP, TGA and DDS images in memory are read by the current image converter's readers and given
// back in a device format (block-compressed and bump images as they are, every other image as
// 32-bit ARGB).
class NiDX9ImageDecoder
{
public:
    static void Install();
    static void Uninstall();
};
