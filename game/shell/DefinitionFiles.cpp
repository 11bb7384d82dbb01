/*
 * Builds the file name of a definition from the executable's name, reads that document and copies
 * its language, application name and folder lists into one shared set of values. The folder lists
 * are filled from a table of keys and fallbacks, so they hold usable names even when no document
 * loads. The parsed document is kept beside the values for later lookups. A separate reader takes
 * the compression switch from the settings folder and passes it on.
 */
#include "game/shell/DefinitionFiles.h"

#include "game/data/IniDocument.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/LoadSaveImpl.h"

#include <memory>

namespace shell
{
namespace
{
DefinitionValues g_values;
std::unique_ptr<IniDocument> g_document;

// The key's values when the key exists (null otherwise).
const std::vector<std::string>* Values(const IniDocument& document, const std::string& key)
{
    return document.GetModel().noSection.Find(key);
}
} // namespace

DefinitionValues& GetDefinitionValues() { return g_values; }
IniDocument* GetDefinitionDocument() { return g_document.get(); }

void ResetDefinitionValues()
{
    g_values = DefinitionValues{};
    g_document.reset();
}

bool ReadDefinitionFile() { return ReadDefinitionFile(ExecutableFileName()); }

bool ReadDefinitionFile(std::string_view executableName)
{
    std::string name(executableName);
    // Only the part after the last dot is replaced: "game.exe" gives "game.def" and "a.b.exe"
    // gives "a.b.def". A name without a dot just gains the extension.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    name += ".def";

    const bool found = FileExists(name, ".");
    if (found)
        g_values.definitionFilePath = name;

    // The lists are emptied first because the fallbacks below are appended; a second read would
    // otherwise add to the first.
    g_values.initFolders.clear();
    g_values.castFolders.clear();
    g_values.audioFolders.clear();
    g_values.textFolders.clear();
    g_values.levelFolders.clear();
    g_values.saveFolders.clear();
    g_values.listsCreated = true;

    struct List
    {
        const char* key;
        std::vector<std::string>* list;
        const char* fallback;
    };
    const List lists[] = {
        {"initpath", &g_values.initFolders, "init"},   {"castpath", &g_values.castFolders, "cast"},
        {"audiopath", &g_values.audioFolders, "audio"}, {"textpath", &g_values.textFolders, "text"},
        {"levelpath", &g_values.levelFolders, "level"}, {"savepath", &g_values.saveFolders, "save"},
    };

    auto document = std::make_unique<IniDocument>(g_values.definitionFilePath, false, false);
    if (!document->IsLoaded())
    {
        for (const List& l : lists)
            l.list->push_back(l.fallback);
        // A document from an earlier read must not stay reachable once this read has fallen back
        // to the defaults.
        g_document.reset();
        return found;
    }
    if (const auto* lang = Values(*document, "lang"); lang && !lang->empty())
        g_values.languageCode = lang->front();
    if (const auto* app = Values(*document, "applicationname"); app && !app->empty())
        g_values.applicationName = app->front();
    for (const List& l : lists)
    {
        if (const auto* values = Values(*document, l.key))
            *l.list = *values; // a key without values leaves the list empty
        else
            l.list->push_back(l.fallback);
    }
    g_document = std::move(document);
    // The result tells whether the executable's own file exists, so it is false even when the
    // values came from "version.def".
    return found;
}

bool ReadCustomDefinition()
{
    bool compression = true;
    IniDocument document("settings\\custom.def", false, false);
    if (document.IsLoaded())
    {
        for (const auto& entry : document.GetModel().noSection)
        {
            if (entry.key == "nocompression")
            {
                compression = false;
                break;
            }
        }
    }
    // The switch is set on every call, so a read without the key turns compression on again after
    // one that turned it off.
    XMLDOCUMENT().SetCompression(compression);
    return compression;
}
} // namespace shell
