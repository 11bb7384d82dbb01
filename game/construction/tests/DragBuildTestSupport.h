#pragma once
// Set-up shared by the fence, rail and bridge drag tests: the build fixture with the build
// tools started, the drawing of one item through the build system (dragtest scripts), the
// pieces of an item, a link check and a save-game round trip of the pieces.
#include "game/construction/BuildControllerManager.h"
#include "game/construction/BuildTools.h"
#include "game/construction/FenceSnapper.h"
#include "game/construction/tests/BuildTestSupport.h"
#include "game/construction/tests/DragScript.h"
#include "game/data/Conversions.h"
#include "game/world/LoadSaveImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace dragbuildtest
{
using buildtest::Find;
using buildtest::ObjectPtr;
using buildtest::Vec3;

class DragBuildFixture : public buildtest::BuildFixture
{
protected:
    void SetUp() override
    {
        buildtest::BuildFixture::SetUp();
        ASSERT_TRUE(BUILDTOOLS().Initialize());
    }
    void TearDown() override
    {
        BUILDSYSTEM().EndBuild();
        BUILDTOOLS().Shutdown();
        buildtest::BuildFixture::TearDown();
        if (!m_Folder.empty())
        {
            std::error_code ec;
            std::filesystem::remove_all(m_Folder, ec);
        }
    }

    // Selects the item of the folder "fencetool" as the build menu does.
    static void Select(const char* item)
    {
        BuildSystemImpl& build = BUILDSYSTEM();
        build.SelectFolder("fencetool");
        dragtest::PointAt(100.0f, 100.0f);
        ASSERT_TRUE(build.SelectTool(item, 0.0f, 0)) << item;
    }
    template <class T> static T* Controller(int32_t slot)
    {
        BuildControllerManager* manager = BUILDTOOLS().GetControllers();
        return manager ? dynamic_cast<T*>(manager->GetController(slot)) : nullptr;
    }
    // Ids of the objects of the item, in id order.
    static std::vector<uint32_t> Pieces(const std::string& item)
    {
        std::vector<uint32_t> ids;
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            if (object->GetName() == item)
                ids.push_back(id);
        return ids;
    }
    // Those of them that are built (registered with the collision system; previews are not).
    static size_t Built(const std::string& item)
    {
        const std::vector<uint32_t> ids = Pieces(item);
        return static_cast<size_t>(std::count_if(ids.begin(), ids.end(), [](uint32_t id)
                                                 { return COLLISIONSYSTEM().HasGameObject(id); }));
    }
    static bool Linked(uint32_t a, uint32_t b)
    {
        const ObjectPtr object = Find(a);
        bool found = false;
        const std::vector<uint32_t>& list =
            object ? object->FindIdListVariable(LINKEDOBJECTS, found) : std::vector<uint32_t>{};
        return std::find(list.begin(), list.end(), b) != list.end();
    }
    // Every link names a live object that names the link back.
    static void ExpectLinksConsistent()
    {
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        {
            bool found = false;
            for (uint32_t other : object->FindIdListVariable(LINKEDOBJECTS, found))
            {
                EXPECT_TRUE(Find(other)) << id << " -> " << other;
                EXPECT_TRUE(Linked(other, id)) << other << " does not name " << id;
            }
        }
    }
    using Snapshot = std::map<uint32_t, std::tuple<std::string, long, long, long, long, long, size_t>>;
    // Name, ends and length of every fence piece and the link count of every object.
    static Snapshot Take()
    {
        Snapshot snapshot;
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        {
            if (object->GetFolder() != "fence")
                continue;
            bool found = false;
            const size_t links = object->FindIdListVariable(LINKEDOBJECTS, found).size();
            const NiPoint3 front = Vec3(object, FRONTTRANSLATION);
            const NiPoint3 back = Vec3(object, BACKTRANSLATION);
            snapshot[id] = {object->GetName(), std::lround(front.x), std::lround(front.y),
                            std::lround(back.x),       std::lround(back.y),
                            std::lround(Vec3(object, DIMENSION).x), links};
        }
        return snapshot;
    }
    // Saves the game, destroys every object and loads it again.
    void SaveAndLoad()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tamber_drag_XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_Folder = pattern;
        LoadSaveImpl& saveGame = XMLDOCUMENT();
        saveGame.SetCompression(false);
        ASSERT_TRUE(saveGame.Save(u"drag.sav", NarrowToWide(m_Folder)));
        GAMEOBJECTMANAGER().DestroyAllObjects();
        ASSERT_TRUE(saveGame.Load(u"drag.sav", NarrowToWide(m_Folder)));
    }

    std::string m_Folder;
};
} // namespace dragbuildtest
