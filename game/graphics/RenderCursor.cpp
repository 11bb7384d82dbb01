/*
 * Builds a cursor from one cell of an atlas and keeps a single process-wide instance of it. Create
 * publishes the instance only after the image has loaded, and ReleaseRenderCursor gives its
 * reference back. SetKind copies a row of the cell table into the hot spot and cell members, then
 * UpdateScreenQuad turns those members into corner positions and texture coordinates. Until the
 * base class has a quad, the members change but nothing is written.
 */
#include "game/graphics/RenderCursor.h"

#include "engine/app/NiApplication.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/RuntimeType.h"
#include "engine/main/ScreenElement.h"
#include "game/data/LogFiles.h"
#include "game/graphics/GraphicDataImpl.h"

#include <algorithm>

const RuntimeType Cursor::ms_RTTI("Cursor", &NiCursor::ms_RTTI);

namespace
{
// One row per kind, in atlas texels: the hot spot counted from the cell's own corner, then the
// cell's top left corner. Eight cells fill a row, so kind 13 lies at x = (13 - 8) * 32 = 160, y =
// 32.
struct Cell
{
    uint32_t hotSpotX, hotSpotY, cellX, cellY;
};
constexpr Cell kCells[Cursor::kKindCount] = {
    {15, 16, 0, 0},   {15, 15, 32, 0},  {15, 15, 64, 0},  {16, 15, 96, 0},  {15, 15, 128, 0},
    {11, 5, 160, 0},  {15, 15, 192, 0}, {15, 15, 224, 0}, {15, 15, 0, 32},  {13, 14, 32, 32},
    {15, 15, 64, 32}, {5, 3, 96, 32},   {8, 6, 128, 32},  {10, 6, 160, 32},
};
constexpr float kCell = 32.0f;

// The process-wide render cursor: one counted reference, held in a plain pointer so that it
// does not depend on the order in which statics are destroyed at exit.
Cursor* g_pkRenderCursor = nullptr;
} // namespace

Cursor* Cursor::Create(NiRenderer* pkRenderer, const Rect& kRect, uint32_t uiFlags)
{
    if (g_pkRenderCursor)
        return g_pkRenderCursor;
    // The counted pointer frees the half-built cursor on both failure returns below.
    CursorPtr spCursor = new Cursor(pkRenderer);
    spCursor->SetFlags(uiFlags);
    spCursor->SetRect(kRect);
    const GraphicDataEntry* pkEntry = GRAPHICDATA().FindEntry("cursor", "system");
    if (!pkEntry)
    {
        LogFiles& log = LOGFILES();
        log.m_File = u"Cursor.cpp";
        log.m_Line = __LINE__;
        log.LogDebugArgs(false, u"graphic resource not found (#/#)", u"cursor", u"system");
        return nullptr;
    }
    if (!spCursor->SetImage(NiApplication::MakeMediaPath(pkEntry->GetPath().c_str())))
        return nullptr;
    spCursor->m_uiImageWidth = static_cast<uint32_t>(kCell);
    spCursor->m_uiImageHeight = static_cast<uint32_t>(kCell);
    // Kind 13 is already the member default, so this returns early; the explicit update below is
    // what writes the quad.
    spCursor->SetKind(13);
    spCursor->UpdateScreenQuad();
    g_pkRenderCursor = spCursor;
    // This count keeps the cursor alive once the local pointer goes out of scope.
    g_pkRenderCursor->IncRefCount();
    return g_pkRenderCursor;
}

Cursor* Cursor::GetRenderCursor()
{
    return g_pkRenderCursor;
}

void Cursor::ReleaseRenderCursor()
{
    Cursor* pkCursor = g_pkRenderCursor;
    // Cleared before the count drops, so GetRenderCursor cannot return a cursor that is being
    // destroyed.
    g_pkRenderCursor = nullptr;
    if (pkCursor)
        pkCursor->DecRefCount();
}

Cursor::Cursor(NiRenderer* pkRenderer) : NiCursor(pkRenderer)
{
    m_uiHotSpotX = kCells[13].hotSpotX;
    m_uiHotSpotY = kCells[13].hotSpotY;
    UpdateScreenQuad(); // no quad yet: nothing to write
}

Cursor::~Cursor() = default;

const RuntimeType* Cursor::GetRTTI() const
{
    return &ms_RTTI;
}

void Cursor::AddViewerStrings(NiViewerStringsArray* pkStrings)
{
    if (!pkStrings)
        return;
    pkStrings->Add(FormatViewerTitle(ms_RTTI.GetName()));
    NiCursor::AddViewerStrings(pkStrings);
}

void Cursor::SetFlags(uint32_t uiFlags)
{
    m_uiFlags = uiFlags;
}

int32_t Cursor::SetKind(int32_t iKind)
{
    const int32_t iPrevious = m_iKind;
    // The range test must come before the table is indexed.
    if (iKind == m_iKind || iKind < 0 || iKind >= kKindCount)
        return iPrevious;
    const Cell& cell = kCells[iKind];
    m_iKind = iKind;
    m_uiHotSpotX = cell.hotSpotX;
    m_uiHotSpotY = cell.hotSpotY;
    m_uiCellX = cell.cellX;
    m_uiCellY = cell.cellY;
    UpdateScreenQuad();
    return iPrevious;
}

bool Cursor::UpdateScreenQuad()
{
    NiScreenGeometryData* pkData = m_spGeometry ? m_spGeometry->GetScreenData() : nullptr;
    ScreenElement* pkPolygon = pkData ? pkData->GetElement(0) : nullptr;
    if (!pkPolygon || !pkPolygon->GetPoints())
        return false;
    const float hx = float(m_uiHotSpotX), hy = float(m_uiHotSpotY);
    // The hot spot becomes the origin: with (10, 6) the quad spans x -10 to 22 and y -6 to 26.
    const NiPoint2 akPoints[4] = {
        {-hx, -hy}, {-hx, kCell - hy}, {kCell - hx, kCell - hy}, {kCell - hx, -hy}};
    const uint16_t usCount = std::min<uint16_t>(pkPolygon->GetVertexCount(), 4);
    NiPoint2* pkPoints = pkPolygon->GetPoints();
    for (uint16_t i = 0; i < usCount; ++i)
        pkPoints[i] = akPoints[i];
    NiPoint2* pkTextures = pkPolygon->GetTextures();
    // A zero width or height would divide by zero below; the positions are still updated without a
    // texture.
    if (pkTextures && m_spTexture && m_spTexture->GetWidth() && m_spTexture->GetHeight())
    {
        const float tw = float(m_spTexture->GetWidth()), th = float(m_spTexture->GetHeight());
        // For kind 13 in a 256 x 64 texture, u runs from 0.625 to 0.75 and v from 0.5 to 1.
        const float u0 = float(m_uiCellX) / tw, v0 = float(m_uiCellY) / th;
        const float u1 = (float(m_uiCellX) + kCell) / tw, v1 = (float(m_uiCellY) + kCell) / th;
        const NiPoint2 akTextures[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        for (uint16_t i = 0; i < usCount; ++i)
            pkTextures[i] = akTextures[i];
    }
    pkData->FlagAsChanged(NiGeometryData::VERTEX_MASK | NiGeometryData::TEXTURE_MASK);
    pkData->RebuildArrays();
    return true;
}

Cursor* SetRenderCursorKind(int32_t iKind)
{
    Cursor* pkCursor = Cursor::GetRenderCursor();
    if (pkCursor)
        pkCursor->SetKind(iKind);
    return pkCursor;
}
