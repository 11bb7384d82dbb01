#pragma once
// The lexicon: the species the game knows (the object files of the animal or the plant folder
// of every init folder that have a description in the language tables), sorted by their
// display names; the chosen one's name, its description with a scroll bar, a turning preview
// rendered into a texture and its help panel. The game is paused while it is open.
#include "game/hud/GUIScreen.h"
#include "game/menus/MenuGrids.h"
#include "game/shell/Singleton.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class GraphicButton;
class GUIBase;
class Picture;
class RenderTexture;
class ScrollBar;
class Text;
class TextButton;

class GUILexiconImpl : public GUIScreen
{
public:
    // Whether the first display text sorts before the second.
    using Collation = std::function<bool(const std::u16string&, const std::u16string&)>;
    static constexpr uint32_t kPreviewWidth = 1024;
    static constexpr uint32_t kPreviewHeight = 512;
    static constexpr int32_t kListPageStep = 21;
    static constexpr const char* kTickHandler = "GUILexiconImpl::UpdateRenderTexture";

    GUILexiconImpl();
    ~GUILexiconImpl() override;

    // Loads "lexicon.txt", finds the widgets and the list cells, lists the animals, creates the
    // preview and registers its tick handler; ends closed. False for a missing layout, widget
    // or list cell.
    bool Init();
    // Releases the preview, the tick handler and the layer.
    void Shutdown();
    void Exit() { Shutdown(); }
    // Opens the lexicon when it is closed and closes it when it is open.
    void Toggle();
    // Opens it (selection cancelled, other screens closed, game paused) on the list kind and
    // position of the last visit, without the description panel.
    void Open();
    // Closes it; the game resumes when it was open.
    void Close();

    // The handlers.
    void AnimalListPressed();
    void PlantListPressed();
    void EntryPressed(GUIBase* sender);
    void FillList();
    void DescriptionScrolled();
    void HideDescription();
    // The tick handler: renders the preview while it shows an object. Always false.
    bool UpdateRenderTexture();

    // The entries of the kind ("animal" or "plant"): every "*.ini" file of the kind's folder in
    // each init folder, named by its base name in lower case, listed once, when the kind's
    // language folder has a description for it; sorted by display text.
    void BuildEntries(const std::string& kind);
    // The chosen entry's description in the panel, its scroll bar fitted.
    void ShowDescription(const std::u16string& label);
    void ShowDescriptionPanel();
    // Whether the first label's display text sorts before the second's in the current folder.
    static bool CompareEntries(const std::u16string& first, const std::u16string& second);
    // The order of display texts: the user's locale unless a test sets its own (null: back to
    // the locale).
    static void SetCollation(Collation collation);
    // The language folder of the current list kind.
    static std::u16string& CurrentFolder();

    const std::vector<std::u16string>& GetEntries() const { return m_Entries; }
    const WidgetGrid<TextButton>& GetCells() const { return m_Cells; }
    bool IsPreviewShown() const { return m_PreviewShown; }
    RenderTexture* GetPreview() const { return m_Preview.get(); }
    ScrollBar* GetListScroll() const { return m_ListScroll; }
    ScrollBar* GetDescriptionScroll() const { return m_DescriptionScroll; }
    Text* GetDescriptionText() const { return m_DescriptionText; }
    Text* GetCaption() const { return m_CaptionDescription; }
    Text* GetPictureCaption() const { return m_CaptionPicture; }
    Picture* GetPicture() const { return m_Picture; }
    GraphicButton* GetAnimalList() const { return m_AnimalList; }
    GraphicButton* GetPlantList() const { return m_PlantList; }
    GraphicButton* GetExitLexicon() const { return m_ExitLexicon; }
    GraphicButton* GetExitDescription() const { return m_ExitDescription; }

private:
    // Clears the widget references, the preview (not released), the cells and the entries.
    void Reset();
    void ListPressed(GraphicButton* own, GraphicButton* other, const std::string& kind);
    std::vector<GUIBase*> DescriptionPanel() const;

    std::unique_ptr<RenderTexture> m_Preview;
    Picture* m_ListBack = nullptr;
    Picture* m_DescriptionBack = nullptr;
    Picture* m_Picture = nullptr;
    GraphicButton* m_AnimalList = nullptr;
    GraphicButton* m_PlantList = nullptr;
    GraphicButton* m_ExitDescription = nullptr;
    GraphicButton* m_ExitLexicon = nullptr;
    ScrollBar* m_DescriptionScroll = nullptr;
    ScrollBar* m_ListScroll = nullptr;
    Text* m_DescriptionText = nullptr;
    Text* m_CaptionDescription = nullptr;
    Text* m_CaptionLexicon = nullptr;
    Text* m_CaptionPicture = nullptr;
    bool m_PreviewShown = false;
    WidgetGrid<TextButton> m_Cells;
    std::vector<std::u16string> m_Entries;
};

TAMBER_DECLARE_SYSTEM(GUILEXICON, GUILexiconImpl)
