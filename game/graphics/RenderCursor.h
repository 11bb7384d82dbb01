#pragma once
// The render cursor: a cursor picture that the renderer draws itself, used while recorded
// input is replayed (the platform cursor does not follow replayed mouse positions). It shows
// one 32 x 32 cell of the cursor atlas, the graphic resource "cursor" of the group "system";
// each cursor kind has its cell and its hot spot. One process-wide render cursor exists at a
// time (Create).
#include "engine/dx9/NiCursor.h"

#include <cstdint>

class Cursor : public NiCursor
{
public:
    static const RuntimeType ms_RTTI; // "Cursor", based on NiCursor's

    // The process-wide render cursor; made on the first call (the arguments of later calls are
    // ignored): the atlas is looked up in the graphic-resource table and loaded from below the
    // data folder. Null, with nothing kept, when the resource is missing or does not load.
    static Cursor* Create(NiRenderer* pkRenderer, const Rect& kRect, uint32_t uiFlags);
    // The process-wide render cursor, or null.
    static Cursor* GetRenderCursor();
    // Drops the process-wide reference.
    static void ReleaseRenderCursor();

    explicit Cursor(NiRenderer* pkRenderer);
    ~Cursor() override;

    const RuntimeType* GetRTTI() const override;
    void AddViewerStrings(NiViewerStringsArray* pkStrings) override;
    void SetFlags(uint32_t uiFlags) override;
    // Kinds 0 to 13 take their hot spot and cell; the previous kind. Other kinds, and the
    // current one, change nothing.
    int32_t SetKind(int32_t iKind);
    // Writes the quad around the hot spot and the cell's texture coordinates; false without
    // a quad (no image yet).
    virtual bool UpdateScreenQuad();

    int32_t GetKind() const { return m_iKind; }
    uint32_t GetCellX() const { return m_uiCellX; }
    uint32_t GetCellY() const { return m_uiCellY; }
    uint32_t GetHotSpotX() const { return m_uiHotSpotX; }
    uint32_t GetHotSpotY() const { return m_uiHotSpotY; }

    static constexpr int32_t kKindCount = 14;

private:
    int32_t m_iKind = 13;
    uint32_t m_uiCellX = 160;
    uint32_t m_uiCellY = 32;
};

typedef NiPointer<Cursor> CursorPtr;

// SetKind on the process-wide render cursor when it exists; that cursor or null.
Cursor* SetRenderCursorKind(int32_t iKind);
