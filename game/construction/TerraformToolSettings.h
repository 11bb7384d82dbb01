#pragma once
// The settings of one ground tool: which terrain operation it performs, its strength, the
// brush (centre, half sizes, angle, circle or rectangle) and its price. The build tools keep one
// record per tool name; the active tool's record is copied into the terraform system, which
// reads it on every step. Lengths are world units.
//
// A process-wide stack of saved copies lets a caller borrow the terraform system's brush:
// PushTerraformSettings, change the brush, call a ground service, PopTerraformSettings.
#include <cstdint>
#include <string>

class TerraformToolSettings
{
public:
    // Terrain operations.
    enum Kind : int32_t
    {
        Raise = 0,
        Lower = 1,
        Relax = 2,
        Plateau = 3,
        PlateauStepUpPlane = 4,
        PlateauStepDownPlane = 5,
        PlateauStepUp = 6,
        PlateauStepDown = 7,
        Random = 8,
        Surface = 9,
        Snow = 10,
        SetExtArea = 11,
        SetIntArea = 12,
        Bulldozer = 13,
        NoTool = 14,
    };

    // The defaults; the minimum size follows the world present now.
    TerraformToolSettings();
    // The minimum size := three quarters of the present world's cell spacing; both half sizes
    // := twice it. A new map's cells may lie further apart than the last one's.
    void FitToWorld();

    // Configures the record for the tool: kind and base name from the name (any name that is
    // no operation is a ground surface), then price and "maxradius" from the tool's item in the
    // folder "terraform" (or "ground" for surfaces). False when that item does not exist; the
    // kind and base name are set all the same.
    bool SetTool(const std::string& name);
    // Paints the surface: limited to the surface list's last index, at least 4; kind 9.
    void SelectSurface(uint32_t surface);
    // Each half size := the value, or the minimum size when the value is not above it.
    void SetSize(float halfX, float halfY);

    int32_t m_Surface = 0;
    int32_t m_Kind = Raise;
    float m_Strength = 10.0f;
    float m_RelaxSpeed = 3.0f;
    float m_TargetValue = 0.0f;
    float m_CenterX = 1.0f;
    float m_CenterY = 1.0f;
    float m_HalfSizeX = 0.0f; // circle radius, or half length of the rectangle
    float m_HalfSizeY = 0.0f; // half width; falloff radius of raise, lower and random
    float m_MaxSizeX = 1000.0f;
    float m_MaxSizeY = 1000.0f;
    float m_Angle = 0.0f; // radians about the vertical axis
    float m_MinSize = 0.0f;
    std::string m_BaseName;
    std::string m_ToolName;
    int32_t m_Price = 0; // per changed cell, or per unit of snow cover
    bool m_Rectangle = false;
};

// Saves a copy of the terraform system's active settings.
void PushTerraformSettings();
// Copies the last saved settings back into the terraform system and drops them; returns the
// number of saved copies there were (0: nothing happened).
int32_t PopTerraformSettings();
// Drops every saved copy (the terraform system's reset and shutdown).
void ClearTerraformSettingsStack();
// The number of saved copies.
int32_t TerraformSettingsStackSize();
