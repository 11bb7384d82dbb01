#pragma once
// A horizontal (adjustment 0) or vertical (any other value) scroll bar: an integer position in
// a range, shown by a thumb between two arrows on a track. Its four parts ("left", "back",
// "right", "thumb") are made by its first update: plain-coloured text buttons when the bar uses
// a colour background, textured graphic buttons otherwise. Arrows step (and repeat while held),
// clicks on the track step a page, the thumb is dragged; every change the player makes runs
// the update and fires the moved event (12).
#include "game/gui/Layer.h"

class ButtonBase;

class ScrollBar : public Layer
{
public:
    enum Part
    {
        PartLeft = 0,
        PartBack = 1,
        PartRight = 2,
        PartThumb = 3,
    };

    ScrollBar(const std::u16string& name, GUIBase* parent);
    ~ScrollBar() override;

    // In front of its parent's scroll bars, the arrows and the thumb above the track.
    void BringToFront() override;
    bool Update() override;

    // Stored whether or not it lies in the range; no update, no event.
    void SetThumbPos(int32_t position);
    int32_t GetThumbPos() const;
    void SetThumbRange(int32_t minimum, int32_t maximum);
    void GetThumbRange(int32_t& minimum, int32_t& maximum) const;
    void SetArrowStep(int32_t step);
    int32_t GetArrowStep() const;
    void SetPageStep(int32_t step);
    int32_t GetPageStep() const;
    void SetThumbStep(int32_t step);
    int32_t GetThumbStep() const;
    void SetAdjustment(uint8_t adjustment);
    uint8_t GetAdjustment() const;
    bool IsHorizontal() const { return GetAdjustment() == 0; }
    void SetAutoPosition(bool on);
    bool GetAutoPosition() const;
    void SetArrows(bool on);
    bool GetArrows() const;
    void SetUseVertexColor(bool on);
    bool GetUseVertexColor() const;
    void SetDisabled(bool disabled);
    bool IsDisabled() const;

    // Parts 0 to 3, states 0 to 4; others are ignored with a console entry.
    bool SetPartTexture(int32_t part, int32_t state, const std::string& fileName,
                        const std::string& folder);
    void GetPartTexture(int32_t part, int32_t state, std::string& fileName,
                        std::string& folder) const;
    void SetPartHintText(int32_t part, const std::u16string& text);
    std::u16string GetPartHintText(int32_t part) const;
    // Relative to the bar; switch "autoposition" off. Missing parts: nothing more.
    void SetPartPosition(int32_t part, float x, float y);
    void SetPartSize(int32_t part, float width, float height);
    void GetPartPosition(int32_t part, float& x, float& y) const;
    void GetPartSize(int32_t part, float& width, float& height) const;
    void SetPartStateTextureOffset(int32_t part, int32_t state, float x, float y);
    void GetPartStateTextureOffset(int32_t part, int32_t state, float& x, float& y) const;
    void SetPartStateTextureScale(int32_t part, int32_t state, float x, float y);
    void GetPartStateTextureScale(int32_t part, int32_t state, float& x, float& y) const;
    void SetPartStateVertexColor(int32_t part, int32_t state, float r, float g, float b, float a);
    void GetPartStateVertexColor(int32_t part, int32_t state, float& r, float& g, float& b,
                                 float& a) const;

    // The part (a text button or a graphic button), null before the first update.
    ButtonBase* GetPart(int32_t part) const;

    // The parts' handlers.
    void ArrowStepDown();
    void ArrowStepUp();
    void PageClick();
    void ThumbHeldOn();
    void ThumbHeldOff();
    void ThumbDrag();

private:
    static bool ValidPart(int32_t part);
    void CreateParts();
    void ArrowStep(int32_t direction);
    void MoveTo(int32_t position);

    ButtonBase* m_Parts[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t m_TextureIds[4][5][2] = {};
    int32_t m_HintIds[4] = {};
};
