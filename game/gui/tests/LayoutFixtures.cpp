/*
 * Stands in for the layout files of the message boxes and the popup by building their widgets in
 * code. While a LayoutFixtures object lives, the GUI's layout loader is routed to its Load, which
 * picks a set of widgets by file name and hands back a hidden root layer. Tests steer the result
 * through missingFiles, which makes a load fail, missingWidgets, which leaves out widgets by name,
 * and popupSlots, which sets the number of popup rows. These are read during Load, so they must be
 * set before the layout is requested.
 */
#include "game/gui/tests/LayoutFixtures.h"

#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/WidgetTestSupport.h"

namespace guitest
{
namespace
{
// Creates widgets in one layer and silently leaves out those named in the missing set. It keeps
// references to both, so it must not outlive them; Load uses it as a local for that reason.
class Builder
{
public:
    Builder(Layer& layer, const std::set<std::u16string>& missing)
        : m_Layer(layer), m_Missing(missing)
    {
    }
    bool Skip(const std::u16string& name) const { return m_Missing.count(name) != 0; }
    // Update comes last so that it works from the new position and size.
    void Place(GUIBase& widget, int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        widget.SetPixelPosition(x, y);
        widget.SetPixelSize(w, h);
        widget.Update();
    }
    void Picture_(const std::u16string& name, int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        if (Skip(name))
            return;
        Picture* picture = m_Layer.CreatePicture(name);
        picture->SetTextureFile("back", "menu");
        Place(*picture, x, y, w, h);
    }
    // The five states share one texture, so a change of state cannot be told from the picture
    // file.
    void Button(const std::u16string& name, int16_t x, int16_t y, uint16_t w = 80, uint16_t h = 20)
    {
        if (Skip(name))
            return;
        GraphicButton* button = m_Layer.CreateGraphicButton(name);
        for (int32_t state = 0; state < 5; ++state)
            button->SetStateTexture(state, "button", "menu");
        Place(*button, x, y, w, h);
    }
    void Text_(const std::u16string& name, int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        if (Skip(name))
            return;
        Text* text = m_Layer.CreateText(name);
        text->SetFont(10, 20, "face", ".");
        Place(*text, x, y, w, h);
    }
    void Scroll(const std::u16string& name, int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        if (Skip(name))
            return;
        ScrollBar* bar = m_Layer.CreateScrollBar(name);
        bar->SetUseColorBackground(true);
        bar->SetAdjustment(1);
        Place(*bar, x, y, w, h);
    }

private:
    Layer& m_Layer;
    const std::set<std::u16string>& m_Missing;
};

// The small and middle boxes: a 400 x 300 box in the middle of the 800 x 600 screen whose
// message text holds 5 lines of 38 characters.
void MessageBox(Builder& b, bool middle)
{
    // The two variants use different names for the background and button labels, so a missing name
    // may affect just one of them. The middle box also has a scroll bar, starting where its text
    // ends: 210 + 380 = 590.
    b.Picture_(middle ? u"messageboxmidback" : u"messageboxback", 200, 150, 400, 300);
    b.Button(u"yesbutton", 220, 400);
    b.Button(u"nobutton", 360, 400);
    b.Button(u"cancelbutton", 500, 400);
    b.Button(u"exit", 570, 155, 20, 20);
    b.Text_(u"captiontext", 210, 155, 300, 20);
    b.Text_(u"text", 210, 200, 380, 100);
    b.Text_(middle ? u"yesbuttontext" : u"yestext", 220, 400, 80, 20);
    b.Text_(middle ? u"nobuttontext" : u"notext", 360, 400, 80, 20);
    b.Text_(middle ? u"cancelbuttontext" : u"canceltext", 500, 400, 80, 20);
    if (middle)
        b.Scroll(u"scroll", 590, 200, 10, 100);
}
} // namespace

// The loader captures this object's address, so the object must stay where it is until the
// destructor takes the loader out. The two textures are the ones the builder gives to pictures and
// buttons.
LayoutFixtures::LayoutFixtures(MemoryTextures& textures)
{
    textures.Add("back", "menu", 8, 8);
    textures.Add("button", "menu", 8, 8);
    gui::SetLayoutLoader([this](const std::string& file, const std::string&)
                         { return Load(file); });
}

// Without this reset the GUI would keep a loader that points to a destroyed object.
LayoutFixtures::~LayoutFixtures()
{
    gui::SetLayoutLoader(nullptr);
}

// Returns null for a file listed as missing. A name that matches no branch still gives a root
// layer, just without children.
Layer* LayoutFixtures::Load(const std::string& fileName)
{
    if (missingFiles.count(fileName))
        return nullptr;
    // "popup.txt" becomes the layer name "popup"; a name without a dot is kept whole. The
    // character-by-character widening suits ASCII names.
    const std::string stem = fileName.substr(0, fileName.rfind('.'));
    Layer* root = GUI().GetLayers().CreateWidget(std::u16string(stem.begin(), stem.end()), nullptr);
    // These are relative values: the root starts at the top left corner and takes the full size,
    // so pixel positions of its direct children are screen positions.
    root->SetPosition(0.0f, 0.0f);
    root->SetSize(1.0f, 1.0f);
    root->SetVisible(false);
    root->Update();
    if (fileName == "MessageBox.txt" || fileName == "MessageBoxMid.txt")
    {
        Builder b(*root, missingWidgets);
        MessageBox(b, fileName == "MessageBoxMid.txt");
    }
    else if (fileName == "MessageBoxBig.txt")
    {
        // Widgets go into this child layer, so their positions count from its corner: the yes
        // button at 20, 360 appears at 120, 460 on screen.
        Layer* box = root->CreateChildLayer(u"messageboxbig");
        box->SetPixelPosition(100, 100);
        box->SetPixelSize(600, 400);
        Builder b(*box, missingWidgets);
        b.Picture_(u"messageboxbigback", 0, 0, 600, 400);
        b.Button(u"yesbutton", 20, 360);
        b.Button(u"nobutton", 260, 360);
        b.Button(u"cancelbutton", 500, 360);
        b.Button(u"exit", 575, 5, 20, 20);
        b.Button(u"speechreplay", 20, 5, 20, 20);
        b.Button(u"decrease", 550, 5, 20, 20);
        b.Button(u"nextbutton", 500, 330);
        b.Text_(u"text", 20, 40, 540, 200);
        b.Text_(u"captiontext", 50, 5, 400, 20);
        b.Text_(u"yesbuttontext", 20, 360, 80, 20);
        b.Text_(u"nobuttontext", 260, 360, 80, 20);
        b.Text_(u"cancelbuttontext", 500, 360, 80, 20);
        b.Text_(u"nextbuttontext", 500, 330, 80, 20);
        b.Scroll(u"scroll", 570, 40, 10, 200);
    }
    else if (fileName == "MessageBoxcaption.txt")
    {
        Layer* bar = root->CreateChildLayer(u"messageboxcaption");
        // Same corner and width as the big box, with the increase button at the same offset as
        // that box's decrease button.
        bar->SetPixelPosition(100, 100);
        bar->SetPixelSize(600, 30);
        Builder b(*bar, missingWidgets);
        b.Button(u"increase", 550, 5, 20, 20);
        b.Text_(u"captiontext", 50, 5, 400, 20);
        b.Picture_(u"messageboxbigcaption", 0, 0, 600, 30);
    }
    else if (fileName == "popup.txt")
    {
        Builder b(*root, missingWidgets);
        b.Picture_(u"popupbackmid", 100, 100, 200, 20);
        b.Scroll(u"scroll", 280, 120, 20, 100);
        for (int i = 0; i < popupSlots; ++i)
        {
            // The index is a single character, so names run from text_0_0 to text_0_9 for up to
            // ten slots.
            const std::u16string name = u"text_0_" + std::u16string(1, char16_t(u'0' + i));
            // The test is on the shared stem "text", so one entry in the missing set drops all the
            // rows at once.
            if (b.Skip(u"text"))
                break;
            TextButton* button = root->CreateTextButton(name);
            button->SetFont(10, 20, "face", ".");
            // Rows are 20 pixels high and start below the 20-pixel top picture: slot 3 lies at 120
            // + 60 = 180. The scroll bar's height of 100 spans five rows.
            b.Place(*button, 100, static_cast<int16_t>(120 + 20 * i), 180, 20);
        }
    }
    return root;
}
} // namespace guitest
