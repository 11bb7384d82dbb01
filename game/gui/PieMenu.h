#pragma once
// Items (graphic buttons) arranged on a circular arc around a centre point, the menu sized to
// the bounding box of the arranged items. Angles run clockwise from straight up (0 up, 90 right)
// in whole degrees; the centre is in the parent's pixels, also kept relative to the parent. A
// moveable pie menu is dragged by its centre.
#include "game/gui/Layer.h"

#include <vector>

class PieMenu : public Layer
{
public:
    PieMenu(const std::u16string& name, GUIBase* parent);
    ~PieMenu() override;

    // Also moves the menu to the end of its parent's pie menus.
    void BringToFront() override;
    void SendToBack() override;
    void OnMouseMove(int16_t x, int16_t y) override;
    // Arranges the items (when there are any and the menu is visible).
    bool Update() override;

    GraphicButton* AddItem(const std::u16string& name);
    void Clear();
    size_t GetItemCount() const { return m_Items.size(); }
    GUIBase* GetItem(size_t index) const { return m_Items[index]; }

    uint16_t GetRadius() const;
    void SetRadius(uint16_t radius);
    void GetCenter(uint16_t& x, uint16_t& y) const;
    void SetCenter(uint16_t x, uint16_t y);
    void GetAngles(uint16_t& begin, uint16_t& end) const;
    void SetAngles(uint16_t begin, uint16_t end);
    float GetUVRadius() const;
    void SetUVRadius(float radius);
    void GetRelativeCenter(float& x, float& y) const;
    void SetRelativeCenter(float x, float y);
    // The largest extent of the arranged items from the centre over the parent's smaller side.
    float GetRelativeRadius() const { return m_RelativeRadius; }

private:
    // The parent's pixel position and size; the screen for a menu without parent.
    void GetReference(int16_t& x, int16_t& y, uint16_t& width, uint16_t& height) const;

    float m_RelativeRadius = 0.0f;
    std::vector<GUIBase*> m_Items;
};
