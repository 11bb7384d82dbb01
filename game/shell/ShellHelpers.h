#pragma once
// Small helpers that the application shell and many systems share.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace shell
{
// The program's version, as the main menu shows it.
inline constexpr char16_t kVersionText[] = u"v1.12";

// The running executable's file name without its folder, and its folder without the trailing
// separator ("." when the program's own path is unknown). The wide form is the narrow one
// widened through the ANSI code page.
std::string ExecutableFileName();
std::u16string ExecutableFileNameW();
std::string ExecutableFolder();
std::u16string ExecutableFolderW();

// The window icon's file for a module path: everything from the last "." of the file name
// replaced by ".ico" (".ico" appended to a name without one).
std::string IconFileOfModule(std::string_view modulePath);

// Whether folder + "\" (unless the folder is empty or ends in one) + name opens for reading;
// the file is closed at once.
bool FileExists(std::string_view name, std::string_view folder);
bool FileExists(std::u16string_view name, std::u16string_view folder);

// The path of a file in the "logging" folder for a name taken from the user's options (the
// event recording and its replay): "logging\\" + name for a bare file name, empty for anything
// else (empty, a separator "\\" or "/", a drive ":", "..", or a control character), so that
// no option value reaches a file outside that folder.
std::string LoggingFilePath(std::string_view name);

// Deletes every file (not folder) of the folder whose extension, lower-cased, equals the
// given one. Nothing happens when the folder is empty or does not exist.
void DeleteFilesWithExtension(std::string_view folder, std::string_view extension);

// Numbers and texts as wide text for the "#" arguments of messages.
std::u16string ToWString(uint8_t value);
std::u16string ToWString(std::string_view narrowText);
std::u16string ToWString(uint32_t value);
std::u16string ToWString(float value); // default stream formatting: at most 6 digits
std::u16string ToWideText(std::string_view narrowText);

// The symbol-table id of a variable name, interned in lower case ("ACTOR" and "actor" agree).
int32_t VariableIdFromName(std::string_view name);

// One idle step (a frame) of the application, when one exists. The GUI's modal boxes run it
// after advancing the timers in each pass of their loop, so the game goes on behind the box.
void RunApplicationIdle();

// Runs `play` with the mouse cursor hidden (the display counter lowered until it is negative)
// and shows it again once afterwards: for the closing video, after the cursor system is gone.
void WithCursorHidden(const std::function<void()>& play);

// Brings an angle into [0, 2 pi).
void WrapAngle(float& angle);

// The names of the appearance variants by slot (21 slots; 13 to 19 empty).
bool RegisterVariantNames();
void ClearVariantNames();
uint32_t GetVariantNameCount();
std::string GetVariantName(uint32_t slot); // empty for an empty or missing slot
} // namespace shell
