#include "game/ai/ObjectScanController.h"

#include "game/construction/LinkedObjects.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = ObjectScanController::ObjectPtr;

int32_t IntOf(const GameObject& object, int32_t id, int32_t otherwise)
{
    bool found = false;
    const int32_t value = object.FindIntVariable(id, found);
    return found ? value : otherwise;
}

void AppendIdOnce(std::vector<uint32_t>& list, uint32_t id)
{
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}
void AppendIdOnce(GameObject& object, uint32_t id)
{
    if (std::vector<uint32_t>* list = object.FindULongVectorVariable(NEWINTERACTORLIST))
        AppendIdOnce(*list, id);
}

// The rings around the cell `centre`. Walk(r, visit) calls visit(cell index, column, row) for
// the cells of ring r that lie on the map, with column and row the cell's steps from the
// centre: the centre itself for ring 0, else the 8r cells at Chebyshev distance r, side by side
// from the corner of lowest x and y. The world finds a point's column from its x alone and its
// row from its y alone, so the columns and rows of the whole square are asked for once and each
// cell is added up from its column and its row.
class Rings
{
public:
    static constexpr int32_t kSide = 2 * ObjectScanController::kRings + 1;

    Rings(const CollisionSystemImpl& collision, const World& world, int32_t centre)
        : m_World(world), m_Centre(centre), m_Position(collision.GetGridPosition(centre)),
          m_Size(collision.GetCellSize())
    {
        if (m_Position.cell == -1)
            return;
        m_Middle = world.GetCellIndexOfGridPos(m_Position.x, m_Position.y);
        if (m_Middle < 0)
            return; // every point is asked for itself
        for (int32_t k = -ObjectScanController::kRings; k <= ObjectScanController::kRings; ++k)
        {
            const size_t i = static_cast<size_t>(k + ObjectScanController::kRings);
            m_Columns[i] = world.GetCellIndexOfGridPos(m_Position.x + m_Size * k, m_Position.y);
            m_Rows[i] = world.GetCellIndexOfGridPos(m_Position.x, m_Position.y + m_Size * k);
        }
    }

    // The grid point of the cell `column` columns and `row` rows from the centre.
    int32_t X(int32_t column) const { return m_Position.x + m_Size * column; }
    int32_t Y(int32_t row) const { return m_Position.y + m_Size * row; }

    template <class Visit> void Walk(int32_t r, Visit visit) const
    {
        if (m_Position.cell == -1)
            return;
        if (r == 0)
        {
            visit(m_Centre, 0, 0);
            return;
        }
        if (m_Middle < 0 || r > ObjectScanController::kRings)
        {
            WalkPoints(r, visit);
            return;
        }
        // A cell is its column's cell in the middle's row plus its row's cell in the middle's
        // column, less the middle, or off the map when either is: along a side of the ring
        // one of the two stays the same.
        const int32_t* columns = m_Columns.data() + ObjectScanController::kRings;
        const int32_t* rows = m_Rows.data() + ObjectScanController::kRings;
        if (const int32_t b = rows[-r]; b >= 0)
            for (int32_t c = -r; c < r; ++c)
                if (const int32_t a = columns[c]; a >= 0)
                    visit(a + b - m_Middle, c, -r);
        if (const int32_t a = columns[r]; a >= 0)
            for (int32_t w = -r; w < r; ++w)
                if (const int32_t b = rows[w]; b >= 0)
                    visit(a + b - m_Middle, r, w);
        if (const int32_t b = rows[r]; b >= 0)
            for (int32_t c = r; c > -r; --c)
                if (const int32_t a = columns[c]; a >= 0)
                    visit(a + b - m_Middle, c, r);
        if (const int32_t a = columns[-r]; a >= 0)
            for (int32_t w = r; w > -r; --w)
                if (const int32_t b = rows[w]; b >= 0)
                    visit(a + b - m_Middle, -r, w);
    }

private:
    // The same walk with each point's cell asked of the world.
    template <class Visit> void WalkPoints(int32_t r, Visit& visit) const
    {
        int32_t column = -r, row = -r;
        static const int32_t kStep[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (const auto& step : kStep)
            for (int32_t i = 0; i < 2 * r; ++i)
            {
                const int32_t cell = m_World.GetCellIndexOfGridPos(X(column), Y(row));
                if (cell >= 0)
                    visit(cell, column, row);
                column += step[0];
                row += step[1];
            }
    }

    const World& m_World;
    int32_t m_Centre;
    cPosition m_Position;
    int32_t m_Size;
    int32_t m_Middle = -1;
    std::array<int32_t, kSide> m_Columns{};
    std::array<int32_t, kSide> m_Rows{};
};

// Which cells the scanner's NEWCELLLIST holds, asked once for every cell a scan visits: the
// entries are marked in a table by cell index when the scan starts, and each cell the scan
// appends is marked as it goes, so that a question takes constant time instead of a walk of
// the list. One table serves every scan (scans do not nest); each scan starts a new round.
class ListedCells
{
public:
    void Begin(const std::vector<int32_t>* list)
    {
        if (++s_Round == 0)
        {
            std::fill(s_Marks.begin(), s_Marks.end(), 0u);
            s_Round = 1;
        }
        if (list)
            for (const int32_t cell : *list)
                Add(cell);
    }
    bool Holds(const std::vector<int32_t>& list, int32_t cell) const
    {
        return Snapshot().Holds(list, cell);
    }
    // Holds for as long as no cell is added (Add) and no scan begins.
    class View
    {
    public:
        View(const uint32_t* marks, size_t size, uint32_t round)
            : m_Marks(marks), m_Size(size), m_Round(round)
        {
        }
        bool Holds(const std::vector<int32_t>& list, int32_t cell) const
        {
            if (cell >= 0 && cell < kMarked)
                return static_cast<size_t>(cell) < m_Size &&
                       m_Marks[static_cast<size_t>(cell)] == m_Round;
            return std::find(list.begin(), list.end(), cell) != list.end();
        }

    private:
        const uint32_t* m_Marks;
        size_t m_Size;
        uint32_t m_Round;
    };
    View Snapshot() const { return View(s_Marks.data(), s_Marks.size(), s_Round); }

    void Add(int32_t cell)
    {
        if (cell < 0 || cell >= kMarked)
            return;
        const size_t i = static_cast<size_t>(cell);
        if (i >= s_Marks.size())
            s_Marks.resize(i + 1, 0u);
        s_Marks[i] = s_Round;
    }

private:
    // Cell indexes from here on (none of a real map) are looked for in the list itself.
    static constexpr int32_t kMarked = 1 << 22;
    static inline std::vector<uint32_t> s_Marks;
    static inline uint32_t s_Round = 0;
};

// Which ids the scanner's NEWINTERACTORLIST holds, asked for every usable object a scan meets:
// the entries are marked in a table by id when the scan first appends, and each id appended is
// marked as it goes, so that the question takes constant time instead of a walk of a list that
// grows with every usable object around. One table serves every scan (scans do not nest); each
// scan starts a new round.
class ListedIds
{
public:
    // Appends the id unless the list has it.
    void AppendOnce(std::vector<uint32_t>& list, uint32_t id)
    {
        if (id >= kMarked)
        {
            if (std::find(list.begin(), list.end(), id) == list.end())
                list.push_back(id);
            return;
        }
        if (!m_Begun)
            Begin(list);
        if (Holds(id))
            return;
        list.push_back(id);
        Mark(id);
    }

private:
    void Begin(const std::vector<uint32_t>& list)
    {
        m_Begun = true;
        if (++s_Round == 0)
        {
            std::fill(s_Marks.begin(), s_Marks.end(), 0u);
            s_Round = 1;
        }
        for (const uint32_t id : list)
            if (id < kMarked)
                Mark(id);
    }
    bool Holds(uint32_t id) const { return id < s_Marks.size() && s_Marks[id] == s_Round; }
    void Mark(uint32_t id)
    {
        if (id >= s_Marks.size())
            s_Marks.resize(std::max<size_t>(id + 1, s_Marks.size() * 2), 0u);
        s_Marks[id] = s_Round;
    }

    // Ids from here on (none of a real zoo) are looked for in the list itself.
    static constexpr uint32_t kMarked = 1u << 22;
    static inline std::vector<uint32_t> s_Marks;
    static inline uint32_t s_Round = 0;
    bool m_Begun = false;
};

// Small answers (kBits bits each) by index that hold for one update walk of the controller:
// each entry carries the walk's round beside its answer, so that a new walk forgets them all at
// once and the answers of an earlier one are never read. Outside a walk nothing is stored or
// read. Walks do not nest. Indexes from kLimit on (none of a real zoo) are never stored, so that
// the table stays small: they are asked every time.
template <uint32_t kBits> class WalkAnswers
{
public:
    void Begin()
    {
        if (++m_Round >= kMaxRound)
        {
            std::fill(m_Stamps.begin(), m_Stamps.end(), 0u);
            m_Round = 1;
        }
        m_Active = true;
    }
    void End() { m_Active = false; }
    // The answer stored in this walk, or -1 when none is.
    int32_t Known(uint32_t index) const { return View(*this).Known(index); }
    // Known for a run of questions during which nothing is stored, with the table's place and
    // the round read once for the run.
    class View
    {
    public:
        explicit View(const WalkAnswers& answers)
            : m_Stamps(answers.m_Active ? answers.m_Stamps.data() : nullptr),
              m_Size(answers.m_Active ? answers.m_Stamps.size() : 0), m_Round(answers.m_Round)
        {
        }
        int32_t Known(uint32_t index) const
        {
            if (index >= m_Size)
                return -1;
            const uint32_t stamp = m_Stamps[index];
            return stamp >> kBits == m_Round ? static_cast<int32_t>(stamp & kMask) : -1;
        }

    private:
        const uint32_t* m_Stamps;
        size_t m_Size;
        uint32_t m_Round;
    };
    void Store(uint32_t index, uint32_t answer)
    {
        if (!m_Active || index >= kLimit)
            return;
        if (index >= m_Stamps.size())
            m_Stamps.resize(std::max<size_t>(index + 1, m_Stamps.size() * 2), 0u);
        m_Stamps[index] = m_Round << kBits | (answer & kMask);
    }

private:
    static constexpr uint32_t kLimit = 1u << 22;
    static constexpr uint32_t kMask = (1u << kBits) - 1u;
    static constexpr uint32_t kMaxRound = 1u << (32 - kBits);
    std::vector<uint32_t> m_Stamps;
    uint32_t m_Round = 0;
    bool m_Active = false;
};

// The answers of IsUsable during one update walk of the controller, by object id (1 usable, 0
// not): a crowded zoo puts the same passers-by into the rings of many scanners, and each answer
// costs the object's look-up and four flag look-ups.
WalkAnswers<1> g_UsableAnswers;

// Whether the cell holds ground of a kind from rock side to lawn (frontiers are not).
bool HasScannableGround(const CollisionSystemImpl& collision, int32_t cell)
{
    return collision.HasEnvironmentIn(cell, CollisionSystemImpl::ENV_ROCKSIDE,
                                      CollisionSystemImpl::ENV_LAWN);
}

// What the scans of one update walk learn of the partition cells they visit, by cell index:
// whether a cell has occupants and whether one of them is usable. A scan neither moves an object
// between cells nor changes its interactor flags (see g_UsableAnswers), so the answers hold for
// the whole walk, and in a crowded zoo every cell lies in the rings of many scanners: a cell that
// is known to hold nothing usable is passed over without its record, which is a cache miss of its
// own. Whether an empty cell's ground is of a kind to report is learnt once per walk as well.
// Both answers of a cell share one entry of one table (each with a bit saying it is known), so
// that the ring filter's question about an empty cell reads one entry, not two.
class CellAnswers
{
public:
    static constexpr uint32_t kOccupied = 2u, kUsable = 1u;

    static void Begin() { s_Table.Begin(); }
    static void End() { s_Table.End(); }
    // kOccupied and kUsable as they apply, or -1 when not known.
    static int32_t Known(int32_t cell) { return CellPart(Entry(cell)); }
    // The cell's whole entry (Known's bits, whether the ground answer is known and what it is),
    // or -1 when nothing of the cell is known.
    static int32_t Entry(int32_t cell) { return s_Table.Known(static_cast<uint32_t>(cell)); }
    // Known's answer in an entry.
    static int32_t CellPart(int32_t entry)
    {
        return entry >= 0 && (entry & kCellKnown) != 0
                   ? entry & static_cast<int32_t>(kOccupied | kUsable)
                   : -1;
    }
    // The ground answer in an entry: 1 or 0, or -1 when not known.
    static int32_t GroundPart(int32_t entry)
    {
        return entry >= 0 && (entry & kGroundKnown) != 0 ? (entry & kGround) != 0 : -1;
    }
    // Entry for a run of questions during which nothing of a cell is stored (Store,
    // ScannableGround's first answer).
    using View = WalkAnswers<5>::View;
    static View Snapshot() { return View(s_Table); }
    static void Store(int32_t cell, bool occupied, bool usable)
    {
        const int32_t entry = Entry(cell);
        const uint32_t ground = entry >= 0 ? static_cast<uint32_t>(entry) & kGroundBits : 0u;
        s_Table.Store(static_cast<uint32_t>(cell), ground | kCellKnown |
                                                       (occupied ? kOccupied : 0u) |
                                                       (usable ? kUsable : 0u));
    }
    // HasScannableGround of the cell, asked once per walk (a scan changes no ground), with the
    // cell's entry as it stands already read.
    static bool ScannableGround(const CollisionSystemImpl& collision, int32_t cell, int32_t entry)
    {
        const int32_t known = GroundPart(entry);
        if (known >= 0)
            return known != 0;
        const bool scannable = HasScannableGround(collision, cell);
        const uint32_t rest = entry >= 0 ? static_cast<uint32_t>(entry) & kCellBits : 0u;
        s_Table.Store(static_cast<uint32_t>(cell),
                      rest | kGroundKnown | (scannable ? kGround : 0u));
        return scannable;
    }

private:
    static constexpr uint32_t kCellKnown = 4u, kGroundKnown = 8u, kGround = 16u;
    static constexpr uint32_t kCellBits = kCellKnown | kOccupied | kUsable;
    static constexpr uint32_t kGroundBits = kGroundKnown | kGround;
    static inline WalkAnswers<5> s_Table;
};

// Asks memory for the objects standing in the cell and the first value their visit reads
// without waiting for them: a scan that is about to look at many cells lets the requests
// overlap.
void RequestOccupants(const CCellPartitionSystemImpl& partition, const GameObjectManager& objects,
                      int32_t cell)
{
    const int32_t known = CellAnswers::Known(cell);
    if (known >= 0 && !(known & CellAnswers::kUsable))
        return;
    const CCellPartitionSystemImpl::PartitionCell* record = partition.GetCell(cell);
    if (!record)
        return;
    for (const uint32_t id : record->occupants)
    {
        const int32_t usable = g_UsableAnswers.Known(id);
        if (usable == 0)
            continue;
        const GameObject* object = objects.PeekObject(id);
        if (!object)
            continue;
        // What the visit reads first of the object: its first interaction side while its
        // usability is not known, else its list of finds. Finding the value reads the
        // object's head only; the value itself is asked for ahead.
        bool found = false;
        if (usable < 0)
            __builtin_prefetch(&object->FindBoolVariable(INTERACTORFRONT, found));
        else
            __builtin_prefetch(&object->FindULongVectorVariable(NEWINTERACTORLIST, found));
    }
}
} // namespace

// What one scan keeps of its scanner while it walks the cells: nothing the walk does changes
// the scanner's flags, its CELL or which cells are occupied, so these are read once, and so
// are the systems it asks.
struct ObjectScanController::ScanState
{
    explicit ScanState(const ObjectPtr& object)
        : scanner(object), id(object->GetId()), ownCell(IntOf(*object, CELL, -1)),
          cells(object->FindCellListVariable(NEWCELLLIST)), partition(CELLPARTITIONSYSTEM()),
          collision(COLLISIONSYSTEM()), world(WORLD()), objects(GAMEOBJECTMANAGER())
    {
        listed.Begin(cells);
    }

    const ObjectPtr& scanner;
    uint32_t id;
    int32_t ownCell;
    // Whether the scanner is a ground-cell object; -1 until a cell with occupants asks.
    int32_t groundCell = -1;
    std::vector<int32_t>* cells; // the scanner's NEWCELLLIST, or null
    ListedCells listed;
    // The scanner's NEWINTERACTORLIST (null: not looked up yet) and its entries.
    std::vector<uint32_t>* found = nullptr;
    bool foundLooked = false;
    ListedIds foundIds;
    const CCellPartitionSystemImpl& partition;
    const CollisionSystemImpl& collision;
    const World& world;
    const GameObjectManager& objects;
};

// Whether a cell's visit may do something for the scan (false when it is known to do nothing),
// asked for the cells of one ring before any of them is visited: until then no cell's
// answer is stored and no cell is added to the scanner's list, so the tables are read through
// views taken once for the ring; only a ground answer may be stored on the way, after which its
// view is taken again.
class ObjectScanController::RingFilter
{
public:
    explicit RingFilter(const ScanState& scan)
        : m_Scan(scan), m_Known(CellAnswers::Snapshot()), m_Listed(scan.listed.Snapshot())
    {
    }

    bool operator()(int32_t cell)
    {
        // A cell known (in this walk) to hold nothing usable can only be an empty cell for the
        // scanner's cell list, and only one that the list lacks and whose ground is of a kind to
        // report (the questions that its visit would ask, in the same order).
        const int32_t entry = m_Known.Known(static_cast<uint32_t>(cell));
        const int32_t answer = CellAnswers::CellPart(entry);
        if (answer < 0 || (answer & CellAnswers::kUsable) != 0)
            return true;
        if ((answer & CellAnswers::kOccupied) != 0 || !m_Scan.cells ||
            m_Listed.Holds(*m_Scan.cells, cell))
            return false;
        const int32_t ground = CellAnswers::GroundPart(entry);
        if (ground >= 0)
            return ground != 0;
        const bool scannable = CellAnswers::ScannableGround(m_Scan.collision, cell, entry);
        m_Known = CellAnswers::Snapshot(); // an answer was stored
        return scannable;
    }

private:
    const ScanState& m_Scan;
    CellAnswers::View m_Known;
    ListedCells::View m_Listed;
};

bool ObjectScanController::IsUsable(const GameObject& object)
{
    return object.GetBoolVariable(INTERACTORFRONT) || object.GetBoolVariable(INTERACTORBACK) ||
           object.GetBoolVariable(INTERACTORLEFT) || object.GetBoolVariable(INTERACTORRIGHT);
}

bool ObjectScanController::IsGroundCellObject(const GameObject& object)
{
    static const int32_t kGroundFlags[] = {CELLWATERSIDE, CELLWATER, CELLWAYSIDE,
                                           CELLROCKSIDE,  CELLMUD,   CELLLAWN};
    const bool ground = std::any_of(std::begin(kGroundFlags), std::end(kGroundFlags),
                                    [&](int32_t flag) { return object.GetBoolVariable(flag); });
    return ground && !CELLPARTITIONSYSTEM().IsCellOccupied(IntOf(object, CELL, -1));
}

bool ObjectScanController::IsScannableCell(int32_t cell)
{
    return !CELLPARTITIONSYSTEM().IsCellOccupied(cell) &&
           HasScannableGround(COLLISIONSYSTEM(), cell);
}

void ObjectScanController::VisitCell(const ObjectPtr& scanner, int32_t cell)
{
    ScanState scan(scanner);
    Visit(scan, cell);
}

void ObjectScanController::Visit(ScanState& scan, int32_t cell)
{
    GameObject& q = *scan.scanner;
    // A cell known to hold nothing usable is an empty cell to be listed, or nothing at all.
    const int32_t entry = CellAnswers::Entry(cell);
    const int32_t known = CellAnswers::CellPart(entry);
    if (known >= 0 && (known & CellAnswers::kUsable) == 0)
    {
        if ((known & CellAnswers::kOccupied) == 0 && scan.cells &&
            !scan.listed.Holds(*scan.cells, cell) &&
            CellAnswers::ScannableGround(scan.collision, cell, entry))
        {
            scan.cells->push_back(cell);
            scan.listed.Add(cell);
        }
        return;
    }
    // The cell's record answers both whether it is occupied and who stands there.
    const CCellPartitionSystemImpl::PartitionCell* record = scan.partition.GetCell(cell);
    const bool occupied = record && !record->occupants.empty();
    if (scan.cells && !occupied && !scan.listed.Holds(*scan.cells, cell) &&
        CellAnswers::ScannableGround(scan.collision, cell, entry))
    {
        scan.cells->push_back(cell);
        scan.listed.Add(cell);
    }
    if (!occupied)
    {
        CellAnswers::Store(cell, false, false);
        return;
    }
    if (scan.groundCell < 0)
        scan.groundCell = IsGroundCellObject(q) ? 1 : 0;
    const GameObjectManager& objects = scan.objects;
    // Walked in place, with the occupants looked at through plain pointers: nothing below
    // moves an object between cells, files a new one or destroys one. Whether the cell holds a
    // usable object is known at the end unless the scanner itself stands there.
    bool usableHere = false, scannerHere = false;
    for (const uint32_t id : record->occupants)
    {
        if (id == scan.id)
        {
            scannerHere = true;
            continue;
        }
        const int32_t usableKnown = g_UsableAnswers.Known(id);
        if (usableKnown == 0)
            continue;
        GameObject* found = objects.PeekObject(id);
        if (!found)
            continue;
        if (usableKnown < 0)
        {
            const bool usable = IsUsable(*found);
            g_UsableAnswers.Store(id, usable ? 1u : 0u);
            if (!usable)
                continue;
        }
        usableHere = true;
        if (!scan.foundLooked)
        {
            scan.found = q.FindULongVectorVariable(NEWINTERACTORLIST);
            scan.foundLooked = true;
        }
        if (scan.found)
            scan.foundIds.AppendOnce(*scan.found, id);
        if (scan.groundCell)
        {
            if (std::vector<int32_t>* cells = found->FindCellListVariable(NEWCELLLIST))
                cells->push_back(scan.ownCell);
        }
        else if (std::vector<uint32_t>* theirs = found->FindULongVectorVariable(NEWINTERACTORLIST))
            AppendIdOnce(*theirs, scan.id);
        else if (found->GetBoolVariable(BUILDING))
        {
            // A building without a list of its own passes the news to its staff member.
            const uint32_t staffId = LinkedObjects::FindFirstById(id, STAFF, 0);
            GameObject* staff = objects.PeekObject(staffId);
            if (staff && staff != &q)
                AppendIdOnce(*staff, scan.id);
        }
    }
    if (!scannerHere)
        CellAnswers::Store(cell, true, usableHere);
}

void ObjectScanController::FullScan(const ObjectPtr& scanner)
{
    ScanState scan(scanner);
    // Ring by ring: first what the visit reads of every occupant is asked for from memory at
    // once (the requests overlap), then the ring is visited in order as before. Most occupants
    // of a crowded zoo are passers-by that the scan only looks at and skips, so waiting for
    // their values one after another would be most of the scan's time.
    std::array<int32_t, 8 * kRings> ring;
    const Rings rings(scan.collision, scan.world, scan.ownCell);
    for (int32_t r = kRings; r >= 0; --r)
    {
        size_t count = 0;
        RingFilter mayMatter(scan);
        rings.Walk(r,
                   [&](int32_t cell, int32_t, int32_t)
                   {
                       if (count < ring.size() && mayMatter(cell))
                           ring[count++] = cell;
                   });
        for (size_t k = 0; k < count; ++k)
            RequestOccupants(scan.partition, scan.objects, ring[k]);
        for (size_t k = 0; k < count; ++k)
            Visit(scan, ring[k]);
    }
}

void ObjectScanController::IncrementalScan(const ObjectPtr& scanner, int32_t previous)
{
    if (previous < 0)
        return;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const cPosition old = collision.GetGridPosition(previous);
    if (old.cell == -1)
        return;
    const int64_t s = collision.GetCellSize();
    const int64_t limit = static_cast<int64_t>(kRings) * kRings * s * s;
    ScanState scan(scanner);
    const Rings rings(scan.collision, scan.world, scan.ownCell);
    // As in the full scan, the occupants of a ring's new cells are asked for from memory
    // together before the ring is visited in order.
    std::array<int32_t, 8 * kRings> ring;
    for (int32_t r = kRings; r >= 0; --r)
    {
        // The ring's new cells end the scan when there are none, also when none of them
        // needs a visit.
        size_t fresh = 0, count = 0;
        RingFilter mayMatter(scan);
        rings.Walk(r,
                   [&](int32_t cell, int32_t column, int32_t row)
                   {
                       const int64_t dx = static_cast<int64_t>(rings.X(column)) - old.x;
                       const int64_t dy = static_cast<int64_t>(rings.Y(row)) - old.y;
                       if (dx * dx + dy * dy <= limit || fresh >= ring.size())
                           return;
                       ++fresh;
                       if (mayMatter(cell))
                           ring[count++] = cell;
                   });
        if (fresh == 0)
            return;
        for (size_t k = 0; k < count; ++k)
            RequestOccupants(scan.partition, scan.objects, ring[k]);
        for (size_t k = 0; k < count; ++k)
            Visit(scan, ring[k]);
    }
}

void ObjectScanController::UpdateObject(const ObjectPtr& actor)
{
    if (!actor)
        return;
    GameObject& a = *actor;
    int32_t* centre = a.FindIntVariable(OBJECTSCANCENTER);
    if (bool* colliding = a.FindBoolVariable(COLLIDING); colliding && *colliding)
    {
        // Free again: everything around is scanned afresh.
        bool found = false;
        const std::string kind = a.FindStringVariable(COLLISIONTYPE, found);
        if (!COLLISIONSYSTEM().TestCollisionAtCurrentPosition(actor, kind.c_str(), false))
        {
            *colliding = false;
            if (centre)
                *centre = -1;
        }
    }
    if (!centre)
        return; // an actor without a scan centre is left unscanned
    const int32_t cell = IntOf(a, CELL, -1);
    if (*centre == -1)
    {
        *centre = cell;
        FullScan(actor);
    }
    else if (*centre != cell)
    {
        IncrementalScan(actor, *centre);
        if (int32_t* again = a.FindIntVariable(OBJECTSCANCENTER))
            *again = cell;
    }
}

void ObjectScanController::BeginUpdate()
{
    g_UsableAnswers.Begin();
    CellAnswers::Begin();
}

void ObjectScanController::EndUpdate()
{
    g_UsableAnswers.End();
    CellAnswers::End();
}

void ObjectScanController::AnnounceObject(const ObjectPtr& object)
{
    if (!object || object->HasULongVectorVariable(NEWINTERACTORLIST))
        return;
    if (IsUsable(*object) || IsGroundCellObject(*object))
        FullScan(object);
}

void ObjectScanController::AnnounceCellObject(const ObjectPtr& object)
{
    if (!object || object->HasULongVectorVariable(NEWINTERACTORLIST))
        return;
    if (IsGroundCellObject(*object))
        FullScan(object);
}

void ObjectScanController::ResetScansAround(const ObjectPtr& object)
{
    if (!object)
        return;
    const CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
    GameObjectManager& objects = GAMEOBJECTMANAGER();
    const int32_t centre = IntOf(*object, CELL, -1);
    const Rings rings(COLLISIONSYSTEM(), WORLD(), centre);
    for (int32_t r = kRings; r >= 0; --r)
        rings.Walk(r,
                   [&](int32_t cell, int32_t, int32_t)
                   {
                       const CCellPartitionSystemImpl::PartitionCell* record =
                           partition.GetCell(cell);
                       if (!record)
                           return;
                       for (uint32_t id : record->occupants)
                       {
                           ObjectPtr found;
                           if (objects.GetObjectPtr(id, found) && found)
                               ResetScan(found);
                       }
                   });
}

void ObjectScanController::ResetScan(const ObjectPtr& object)
{
    if (object)
        if (int32_t* centre = object->FindIntVariable(OBJECTSCANCENTER))
            *centre = -1;
}

void ObjectScanController::OnCellChange(const ObjectPtr&) {}

void ObjectScanController::OnObjectCreated(const ObjectPtr&) {}
