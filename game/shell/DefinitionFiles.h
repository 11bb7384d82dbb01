#pragma once
// The definition file beside the executable (named after it, extension ".def"; "version.def"
// stands in) names the language, the application name and the folders of the data tree, and
// lists the data files of the integrity check. "custom.def" in the settings folder switches
// off the compression of XML files.
#include <string>
#include <string_view>
#include <vector>

class IniDocument;

namespace shell
{
struct DefinitionValues
{
    std::string definitionFilePath = "version.def";
    std::string languageCode = "en";
    std::string applicationName = "Tamberlund 2";
    // Created by ReadDefinitionFile; a list whose key is absent holds its default alone.
    std::vector<std::string> initFolders;
    std::vector<std::string> castFolders;
    std::vector<std::string> audioFolders;
    std::vector<std::string> textFolders;
    std::vector<std::string> levelFolders;
    std::vector<std::string> saveFolders;
    bool listsCreated = false;
};

// The process-wide values (defaults until ReadDefinitionFile ran).
DefinitionValues& GetDefinitionValues();
// The definition document as read (null before ReadDefinitionFile or when it did not load).
IniDocument* GetDefinitionDocument();

// Whether a definition file named after the executable exists in the working folder. Fills
// the values from it, or from "version.def" when there is none.
bool ReadDefinitionFile();
// The same for a given executable file name (without folder).
bool ReadDefinitionFile(std::string_view executableName);
// Drops the values and the document again (the application's destructor; tests).
void ResetDefinitionValues();

// Reads "settings\custom.def": compression stays on unless a key outside any section is
// exactly "nocompression". Hands the switch to the shared save-game document
// (XMLDOCUMENT().SetCompression) and returns it.
bool ReadCustomDefinition();
} // namespace shell
