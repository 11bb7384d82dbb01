#pragma once
// The fixed words that many systems compare object folders, tool names and setting keys with:
// each is defined once here and must match the data files (object folders, object-definition
// values, texture and setting names). Constant-initialised, so they exist before any code runs.
namespace names
{
// Object and data folders.
inline constexpr char FolderAnimal[] = "animal";
inline constexpr char FolderAnimalDevice[] = "animaldevice";
inline constexpr char FolderAnimalHome[] = "animalhome";
inline constexpr char FolderCursor[] = "cursor";
inline constexpr char FolderDecoration[] = "decoration";
inline constexpr char FolderEnvironment[] = "environment";
inline constexpr char FolderFence[] = "fence";
inline constexpr char FolderFenceTool[] = "fencetool";
inline constexpr char FolderGround[] = "ground";
inline constexpr char FolderParticle[] = "particle";
inline constexpr char FolderPlant[] = "plant";
inline constexpr char FolderService[] = "service";
inline constexpr char FolderStaff[] = "staff";
inline constexpr char FolderStaffHome[] = "staffhome";
inline constexpr char FolderTerraform[] = "terraform";
inline constexpr char FolderVisitor[] = "visitor";
inline constexpr char FolderSpecial[] = "special";
inline constexpr char FolderMarketing[] = "marketing";
inline constexpr char FolderMusic[] = "music";
inline constexpr char FolderSound[] = "sound";
// The data folder that holds "custom.def" and "LevelAccess.ini".
inline constexpr char FolderSettings[] = "settings";
inline constexpr char FolderFoodProduction[] = "foodproduction";

// Build-tool names: the values of an object's build-tool setting.
inline constexpr char ToolBridge[] = "bridgetool";
inline constexpr char ToolFence[] = "fencetool";
inline constexpr char ToolGround[] = "groundtool";
inline constexpr char ToolTerraform[] = "terraformtool";
inline constexpr char ToolWay[] = "waytool";
inline constexpr char ToolCatwalk[] = "catwalktool";
inline constexpr char ToolRail[] = "railtool";

// Focus-marker textures: a free place, a selected object, a blocked place.
inline constexpr char MarkerFree[] = "mfree";
inline constexpr char MarkerSelected[] = "mselected";
inline constexpr char MarkerLocked[] = "mlocked";

// Operation names of the terraform tools.
inline constexpr char TerraformRaise[] = "raise";
inline constexpr char TerraformLower[] = "lower";
inline constexpr char TerraformRelax[] = "relax";
inline constexpr char TerraformPlateau[] = "plateau";
inline constexpr char TerraformPlateauStepUpPlane[] = "plateaustepupplane";
inline constexpr char TerraformPlateauStepDownPlane[] = "plateaustepdownplane";
inline constexpr char TerraformPlateauStepUp[] = "plateaustepup";
inline constexpr char TerraformPlateauStepDown[] = "plateaustepdown";
inline constexpr char TerraformRandom[] = "random";
inline constexpr char TerraformSetExtArea[] = "setextarea";
inline constexpr char TerraformSetIntArea[] = "setintarea";
inline constexpr char TerraformBulldozer[] = "bulldozer";

// Layers of the environment rendering.
inline constexpr char LayerGrass[] = "gras";
inline constexpr char LayerDecals[] = "decals";

// Suffixes the drag builders append to a piece name.
inline constexpr char SuffixJamb[] = "_j";
inline constexpr char SuffixFence[] = "_f";

// Keys of a weather range (level and objective stage).
inline constexpr char WeatherMinTemp[] = "mintemp";
inline constexpr char WeatherMaxTemp[] = "maxtemp";
inline constexpr char WeatherMinWeather[] = "minweather";
inline constexpr char WeatherMaxWeather[] = "maxweather";
inline constexpr char WeatherMinWind[] = "minwind";
inline constexpr char WeatherMaxWind[] = "maxwind";
inline constexpr char WeatherMinFog[] = "minfog";
inline constexpr char WeatherMaxFog[] = "maxfog";
} // namespace names
