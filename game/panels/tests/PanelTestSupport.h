#pragma once
// The object-information panel's and the help screen's tests: a started game of the HUD's tests
// with the two screens' real layouts, a small catalogue of object definitions in the scratch
// folder, and placed objects made in code. Texts fall back to their labels (no language table
// is loaded), so the rows read as their labels.
#include "game/hud/tests/HudTestSupport.h"

#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/gui/LanguageImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "platform/win32/CodePage.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace paneltest
{
inline std::string PanelUtf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text);
}

// The expected text with every "{label}" replaced by the label's text in the folder "Global"
// and every "{folder:label}" by its text in that folder, as the game's tables give them.
inline std::string Texts(const std::string& pattern)
{
    std::string out;
    for (size_t at = 0; at < pattern.size();)
    {
        const size_t open = pattern.find('{', at);
        if (open == std::string::npos)
        {
            out += pattern.substr(at);
            break;
        }
        const size_t close = pattern.find('}', open);
        out += pattern.substr(at, open - at);
        std::string key = pattern.substr(open + 1, close - open - 1);
        std::string folder = "Global";
        if (const size_t colon = key.find(':'); colon != std::string::npos)
        {
            folder = key.substr(0, colon);
            key = key.substr(colon + 1);
        }
        LanguageImpl& language = LANGUAGE();
        language.SelectFolder(platform::Cp1252ToUtf16(folder));
        out += PanelUtf8(language.GetText(platform::Cp1252ToUtf16(key)));
        language.SelectFolder(u"Global");
        at = close + 1;
    }
    return out;
}
inline std::vector<std::string> Texts(const std::vector<std::string>& patterns)
{
    std::vector<std::string> out;
    for (const std::string& pattern : patterns)
        out.push_back(Texts(pattern));
    return out;
}

class PanelTest : public hudtest::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        NeedCodes::SetUpTables();
        real.insert("objectinfo.txt");
        real.insert("help.txt");
        Write("objects/datatypes.ini",
              "price=long\nmaintenance=long\nhardness=long\nattractiveness=float\nanimal=bool\n"
              "plant=bool\nstability=float\ndimension=vec3float\ngenerequired=float\n"
              "marketingrange=ulong\nmarketingbracket=ulong\nofferfish=float\nofferwater=float\n"
              "offerforage=float\nofferfruit=float\nofferrest=float\nofferperform=float\n"
              "offerstroke=float\nofferplay=float\nofferseafood=float\nuseforage=float\n"
              "needfruit=float\nusewater=float\nneedrun=float\nswimdepth=float\n"
              "agedead=long\nminbirth=long\nmaxbirth=long\nminhillyness=float\n"
              "usevegetable=float\nusegrain=float\nuseflesh=float\nneedjump=float\n"
              "needclimb=float\nneedswim=float\nneedplay=float\nneeddive=float\n"
              "ageability=long\nminherdsize=long\nneedcleanother=float\n"
              "durationgestation=long\nmingroundhardness=long\nmaxgroundhardness=long\n"
              "mintemperature=float\nmaxtemperature=float\nwaternavigator=bool\n");
        DATA() = ObjectDefinitionStore(Folder());
        DATA().AddObjectDirectory("objects");
        DATA().AddDataTypeDirectory("objects");
    }
    void TearDown() override
    {
        GAMEOBJECTMANAGER().DestroyAllObjects();
        MESSAGESYSTEM().ClearObjectMessages();
        HudTest::TearDown();
        DATA() = ObjectDefinitionStore();
        ECOSIM().Reset();
    }
    // A file of the scratch folder, its folders made first.
    void Write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(
            (std::filesystem::path(Folder()) / relative).parent_path());
        WriteFile(relative, bytes);
    }
    // An object definition; call before Start.
    void Define(const std::string& folder, const std::string& name, const std::string& ini)
    {
        Write("objects/" + folder + "/" + name + ".ini", ini);
    }
    // The definitions read and a game started with both screens built.
    void Start()
    {
        ASSERT_TRUE(DATA().Init());
        ASSERT_TRUE(InitMainGUI());
        ASSERT_TRUE(StartIngame());
    }
    // A placed object with the id, made in code.
    static std::shared_ptr<GameObject> Place(uint32_t id, const std::string& name = "thing",
                                             const std::string& folder = "special")
    {
        auto object = std::make_shared<GameObject>(name, folder, false);
        object->SetId(id);
        GAMEOBJECTMANAGER().AddObject(object);
        return object;
    }
};
} // namespace paneltest
