/*
 * Turns description text into a TreeDescription and bounds the geometry that tree can need.
 * ParseTreeDescription cuts the text into lines, Tokenize splits each one, and a LineReader
 * carries the tokens to ReadLine, which picks the fields by key and writes them into a local
 * description that starts from the defaults. After each keyed line BoundTreeSize totals the whole
 * tree again, so an oversized tree stops at the line that caused it. Checks that need the complete
 * list of levels wait until the text ends, and only then is the caller's description replaced.
 */
#include "platform/speedtree/TreeDescription.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace speedtree
{
namespace
{
// These limits hold per value and don't bound the tree: one branch at both maxima already needs 65
// × 33 = 2145 vertices and 64 × (66 + 3) = 4416 strip indices, which is why the totals are checked
// as well.
constexpr uint32_t kMaxSegments = 64;
constexpr uint32_t kMaxSides = 32;
// Applies to the leaf list and the frond list separately, as ReadTexture checks the list it is
// given.
constexpr uint32_t kMaxTextures = 256;

// One tokenized line: token 0 is the key and value i is token i + 1. It needs at least one token,
// and the readers below index without a check, so ExpectCount has to pass before any of them is
// called. They write their output only on success and report a failure through Fail.
class LineReader
{
public:
    LineReader(const std::string& source, int32_t line, std::vector<std::string> tokens)
        : m_Source(source), m_Line(line), m_Tokens(std::move(tokens))
    {
    }

    const std::string& Key() const { return m_Tokens[0]; }
    size_t ValueCount() const { return m_Tokens.size() - 1; }

    // Always returns false, so a caller can report and leave in one statement, or end an && chain
    // with it.
    bool Fail(const std::string& message, std::string& error) const
    {
        error = m_Source + ", line " + std::to_string(m_Line) + ": " + message;
        return false;
    }
    bool ExpectCount(size_t low, size_t high, std::string& error) const
    {
        const size_t n = ValueCount();
        if (n >= low && n <= high)
            return true;
        // A span of exactly four stands for "a first value, then optionally a rectangle", so (1,
        // 5) reads "1 or 5". The test above still lets 2, 3 and 4 through; callers with an
        // optional rectangle refuse those themselves.
        std::string expected = std::to_string(low);
        if (high != low)
            expected += high == low + 4 ? " or " + std::to_string(high)
                                        : " to " + std::to_string(high);
        return Fail("\"" + Key() + "\" takes " + expected + " values, not " + std::to_string(n),
                    error);
    }
    bool Int(size_t index, const char* what, uint32_t low, uint32_t high, uint32_t& value,
             std::string& error) const
    {
        const std::string& text = m_Tokens[index + 1];
        // Parsing into a signed 64-bit value lets "-1" or "5000000000" reach the range check and
        // get its message, instead of wrapping into a valid uint32_t.
        int64_t parsed = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // from_chars stops at the first character it can't use, so the end test is what refuses
        // "12x" or "3.5".
        if (ec != std::errc() || end != text.data() + text.size())
            return Fail(std::string(what) + " \"" + text + "\" is not a whole number", error);
        if (parsed < static_cast<int64_t>(low) || parsed > static_cast<int64_t>(high))
            return Fail(std::string(what) + " " + text + " is outside " + std::to_string(low) +
                            " to " + std::to_string(high),
                        error);
        value = static_cast<uint32_t>(parsed);
        return true;
    }
    // A finite number in [low, high]; with openLow the low end itself is refused.
    bool Float(size_t index, const char* what, float low, float high, bool openLow,
               float& value, std::string& error) const
    {
        const std::string& text = m_Tokens[index + 1];
        float parsed = 0.0f;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // from_chars accepts "inf" and "nan", hence the isfinite test; NaN would also slip through
        // the comparisons below, since each of them is false for it. A value too large for a
        // float, such as "1e99", fails through ec.
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
            return Fail(std::string(what) + " \"" + text + "\" is not a number", error);
        if (parsed < low || parsed > high || (openLow && parsed == low))
            return Fail(std::string(what) + " " + text + " is outside the allowed range", error);
        value = parsed;
        return true;
    }
    const std::string& Text(size_t index) const { return m_Tokens[index + 1]; }

private:
    // A reference, so the source name must outlive the reader; ParseTreeDescription makes a new
    // reader for each line.
    const std::string& m_Source;
    int32_t m_Line;
    std::vector<std::string> m_Tokens;
};

// Splits a line at blanks; double quotes keep blanks in a value. A "#" outside quotes ends
// the line.
bool Tokenize(std::string_view line, std::vector<std::string>& tokens, std::string& problem)
{
    size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        if (c == ' ' || c == '\t')
        {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        std::string token;
        if (c == '"')
        {
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos)
            {
                problem = "a quote is not closed";
                return false;
            }
            token.assign(line.substr(i + 1, close - i - 1));
            // Scanning resumes right behind the closing quote, so text that touches it starts a
            // new token.
            i = close + 1;
        }
        else
        {
            // A "#" ends the token even without a blank before it: bark#old gives bark, and the
            // outer loop then stops at the "#".
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#')
                token.push_back(line[i++]);
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// Reads four values starting at value index first. The && chain stops at the first bad one, so
// error describes that one. Only the range is checked, not the order of the corners, and
// coordinates outside 0 to 1 are allowed.
bool ReadRect(const LineReader& line, size_t first, Rect& rect, std::string& error)
{
    return line.Float(first, "u0", -16.0f, 16.0f, false, rect.u0, error) &&
           line.Float(first + 1, "v0", -16.0f, 16.0f, false, rect.v0, error) &&
           line.Float(first + 2, "u1", -16.0f, 16.0f, false, rect.u1, error) &&
           line.Float(first + 3, "v1", -16.0f, 16.0f, false, rect.v1, error);
}

bool ReadMaterial(const LineReader& line, std::array<float, 13>& material, std::string& error)
{
    if (!line.ExpectCount(13, 13, error))
        return false;
    for (size_t i = 0; i < 13; ++i)
        if (!line.Float(i, "material value", -1000.0f, 1000.0f, false, material[i], error))
            return false;
    return true;
}

bool ReadTexture(const LineReader& line, std::vector<NamedTexture>& textures, std::string& error)
{
    if (!line.ExpectCount(1, 5, error))
        return false;
    // ExpectCount took anything from 1 to 5, but a rectangle is all four numbers or none.
    if (line.ValueCount() != 1 && line.ValueCount() != 5)
        return line.Fail("\"" + line.Key() + "\" takes a file and, optionally, four numbers",
                         error);
    if (textures.size() >= kMaxTextures)
        return line.Fail("too many textures", error);
    // Without the four numbers the rectangle keeps its default, the full 0 to 1 square. The entry
    // joins the list only once it has been read completely.
    NamedTexture texture;
    texture.file = line.Text(0);
    if (line.ValueCount() == 5 && !ReadRect(line, 1, texture.rect, error))
        return false;
    textures.push_back(std::move(texture));
    return true;
}

// Applies one line to d, expecting the key in lower case. Single-value keys write straight into d,
// so a failing line can leave it half changed; that is harmless because ParseTreeDescription drops
// its local copy on failure. Repeatable keys fill a temporary and append it when all values are
// good.
bool ReadLine(const LineReader& line, TreeDescription& d, std::string& error)
{
    const std::string& key = line.Key();
    if (key == "size")
    {
        if (!line.ExpectCount(2, 2, error) ||
            !line.Float(0, "height", 0.0f, 1000.0f, true, d.size, error) ||
            !line.Float(1, "variance", 0.0f, 1000.0f, false, d.sizeVariance, error))
            return false;
        // Keeps size minus variance above zero, so the smallest height in the range is still
        // positive. Leaving out "size" keeps the default pair, 10 and 0.
        if (d.sizeVariance >= d.size)
            return line.Fail("the variance must stay below the height", error);
        return true;
    }
    if (key == "trunk")
    {
        // Level 0 exists from the start, so this edits it in place and "trunk" may come after
        // "branches". Its count stays 1; taper and gnarl belong to the tree as a whole.
        BranchLevel& trunk = d.levels[0];
        return line.ExpectCount(5, 5, error) &&
               line.Int(0, "segments", 1, kMaxSegments, trunk.segments, error) &&
               line.Int(1, "sides", 3, kMaxSides, trunk.sides, error) &&
               line.Float(2, "radius", 0.0f, 1.0f, true, trunk.radius, error) &&
               line.Float(3, "taper", 0.0f, 1.0f, false, d.trunkTaper, error) &&
               line.Float(4, "gnarl", 0.0f, 90.0f, false, d.gnarl, error);
    }
    if (key == "branches")
    {
        // levels includes the trunk, so the list is full at kMaxBranchLevels + 1 = 4 entries. The
        // order of the "branches" lines sets the level numbers: the first is level 1.
        if (d.levels.size() > kMaxBranchLevels)
            return line.Fail("a tree has at most " + std::to_string(kMaxBranchLevels) +
                                 " branch levels",
                             error);
        BranchLevel level;
        if (!line.ExpectCount(7, 7, error) ||
            !line.Int(0, "count", 0, 64, level.count, error) ||
            !line.Int(1, "segments", 1, kMaxSegments, level.segments, error) ||
            !line.Int(2, "sides", 3, kMaxSides, level.sides, error) ||
            !line.Float(3, "length", 0.0f, 2.0f, true, level.length, error) ||
            !line.Float(4, "radius", 0.0f, 1.0f, true, level.radius, error) ||
            !line.Float(5, "angle", 0.0f, 180.0f, false, level.angle, error) ||
            !line.Float(6, "start", 0.0f, 0.95f, false, level.start, error))
            return false;
        d.levels.push_back(level);
        return true;
    }
    if (key == "fronds")
    {
        FrondSet set;
        if (!line.ExpectCount(5, 5, error) ||
            !line.Int(0, "level", 0, kMaxBranchLevels, set.level, error) ||
            !line.Int(1, "count", 0, 256, set.count, error) ||
            !line.Int(2, "segments", 1, kMaxSegments, set.segments, error) ||
            !line.Float(3, "length", 0.0f, 1000.0f, true, set.length, error) ||
            !line.Float(4, "width", 0.0f, 1000.0f, true, set.width, error))
            return false;
        d.fronds.push_back(set);
        return true;
    }
    if (key == "leaves")
    {
        LeafSet set;
        if (!line.ExpectCount(4, 4, error) ||
            !line.Int(0, "level", 0, kMaxBranchLevels, set.level, error) ||
            !line.Int(1, "count", 0, kMaxVertices / 4, set.count, error) ||
            !line.Float(2, "size", 0.0f, 1000.0f, true, set.size, error) ||
            !line.Float(3, "variance", 0.0f, 0.99f, false, set.variance, error))
            return false;
        d.leaves.push_back(set);
        return true;
    }
    if (key == "leafclusters")
        return line.ExpectCount(1, 1, error) &&
               line.Int(0, "count", 1, kMaxLeafClusters, d.leafClusters, error);
    if (key == "lods")
        return line.ExpectCount(3, 3, error) &&
               line.Int(0, "branch levels", 1, kMaxLods, d.branchLods, error) &&
               line.Int(1, "frond levels", 1, kMaxLods, d.frondLods, error) &&
               line.Int(2, "leaf levels", 1, kMaxLods, d.leafLods, error);
    if (key == "leafreduction")
        return line.ExpectCount(1, 1, error) &&
               line.Float(0, "share", 0.0f, 1.0f, true, d.leafReduction, error);
    if (key == "fadeband")
        return line.ExpectCount(1, 1, error) &&
               line.Float(0, "share", 0.0f, 1.0f, false, d.fadeBand, error);
    if (key == "billboards")
    {
        if (!line.ExpectCount(1, 5, error))
            return false;
        if (line.ValueCount() != 1 && line.ValueCount() != 5)
            return line.Fail("\"billboards\" takes a count and, optionally, four numbers", error);
        return line.Int(0, "images", 1, kMaxBillboardImages, d.billboardImages, error) &&
               (line.ValueCount() == 1 || ReadRect(line, 1, d.billboardRect, error));
    }
    if (key == "leaftexture")
        return ReadTexture(line, d.leafTextures, error);
    if (key == "frondtexture")
        return ReadTexture(line, d.frondTextures, error);
    // The three keys that take just a file name share one body; key is a std::string, so the
    // comparison is by content, not by pointer.
    for (auto [name, target] :
         {std::pair<const char*, std::string*>{"branchtexture", &d.branchTexture},
          {"compositetexture", &d.compositeTexture},
          {"shadowtexture", &d.shadowTexture}})
        if (key == name)
        {
            if (!line.ExpectCount(1, 1, error))
                return false;
            *target = line.Text(0);
            return true;
        }
    if (key == "branchmaterial")
        return ReadMaterial(line, d.branchMaterial, error);
    if (key == "leafmaterial")
        return ReadMaterial(line, d.leafMaterial, error);
    if (key == "frondmaterial")
        return ReadMaterial(line, d.frondMaterial, error);
    return line.Fail("unknown key \"" + key + "\"", error);
}

// The keys that append to a list. A key added to ReadLine that may occur more than once has to be
// listed here too, or its second line is refused as a duplicate.
bool Repeatable(const std::string& key)
{
    return key == "branches" || key == "fronds" || key == "leaves" || key == "leaftexture" ||
           key == "frondtexture";
}
} // namespace

// Totals are 64-bit because they are computed before anything is refused: three levels of 64 give
// 262144 branches, and 16383 leaves of four vertices on each would overflow 32 bits.
SizeBound BoundTreeSize(const TreeDescription& d)
{
    SizeBound bound;
    std::vector<uint64_t> branches(d.levels.size(), 0);
    uint64_t parents = 1;
    for (size_t l = 0; l < d.levels.size(); ++l)
    {
        const BranchLevel& level = d.levels[l];
        // Counts multiply down the levels: with 10 and then 5 per parent, level 1 has 10 branches
        // and level 2 has 50. The trunk counts as 1 whatever its count field says.
        const uint64_t count = l == 0 ? 1 : parents * level.count;
        branches[l] = count;
        parents = count;
        bound.branchVertices += count * (level.segments + 1) * (level.sides + 1);
        // Every band is a run of 2 × (sides + 1) indices, joined to the last by up to three.
        bound.branchIndices += count * level.segments * (2 * (level.sides + 1) + 3);
    }
    for (const FrondSet& set : d.fronds)
    {
        // A set on a level that isn't there yet adds nothing. Once the "branches" line arrives the
        // set is counted, and an overflow is then blamed on that line. For example, 2 fronds on
        // each of 50 branches, with 4 segments, need 100 × 2 × 5 = 1000 vertices and 100 × (10 +
        // 3) = 1300 indices.
        const uint64_t fronds = set.level < branches.size() ? branches[set.level] * set.count : 0;
        bound.frondVertices += fronds * 2 * (set.segments + 1);
        bound.frondIndices += fronds * (2 * (set.segments + 1) + 3);
    }
    for (const LeafSet& set : d.leaves)
        bound.leafVertices +=
            4 * (set.level < branches.size() ? branches[set.level] * set.count : 0);
    return bound;
}

bool ParseTreeDescription(std::string_view text, const std::string& source,
                          TreeDescription& description, std::string& error)
{
    TreeDescription d;
    std::set<std::string> seen;
    int32_t lineNumber = 0;
    bool anyKey = false;
    size_t position = 0;
    // The <= gives text without a final newline, and even empty text, its last pass; position then
    // becomes size + 1 and ends the loop.
    while (position <= text.size())
    {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        // Accepts CRLF line ends. A carriage return anywhere else in the line is refused below as
        // a control character.
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        const std::string where = source + ", line " + std::to_string(lineNumber) + ": ";
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
        // otherwise be negative and count as control characters. Comments are checked too.
        if (std::any_of(raw.begin(), raw.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }))
        {
            error = where + "the line holds a control character";
            return false;
        }
        std::vector<std::string> tokens;
        std::string problem;
        if (!Tokenize(raw, tokens, problem))
        {
            error = where + problem;
            return false;
        }
        if (tokens.empty())
            continue;
        // Only the key is lowered, so file names keep their case. This has to happen before the
        // duplicate check and ReadLine, which both compare exact text.
        std::transform(tokens[0].begin(), tokens[0].end(), tokens[0].begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        LineReader line(source, lineNumber, std::move(tokens));
        if (!Repeatable(line.Key()) && !seen.insert(line.Key()).second)
            return line.Fail("\"" + line.Key() + "\" is given twice", error);
        // ReadLine doesn't record line numbers, so a list that has grown shows that this line
        // added a set; its number is kept for the level errors reported after the loop.
        const size_t fronds = d.fronds.size(), leaves = d.leaves.size();
        if (!ReadLine(line, d, error))
            return false;
        if (d.fronds.size() != fronds)
            d.fronds.back().line = lineNumber;
        if (d.leaves.size() != leaves)
            d.leaves.back().line = lineNumber;
        anyKey = true;
        // The line that makes the tree too big for 16-bit strips is the one to blame.
        const SizeBound bound = BoundTreeSize(d);
        // Branches, fronds and leaves are each held to the limit on their own. Index totals share
        // the vertex limit because an IndexedLod stores its strip length in 16 bits.
        if (bound.branchVertices > kMaxVertices || bound.branchIndices > kMaxVertices ||
            bound.frondVertices > kMaxVertices || bound.frondIndices > kMaxVertices ||
            bound.leafVertices > kMaxVertices)
            return line.Fail("the tree grows too big for 16-bit strips", error);
    }
    // One key of any kind is enough, as the defaults fill in the rest; only text made of blanks
    // and comments ends here.
    if (!anyKey)
    {
        error = source + ": the description holds no tree";
        return false;
    }
    // At least 1, as the trunk is always present, so levels - 1 can't wrap. With one "branches"
    // line levels is 2: level 1 passes and level 2 fails. Sets with a count of 0 are checked as
    // well.
    const auto levels = static_cast<uint32_t>(d.levels.size());
    for (const FrondSet& set : d.fronds)
        if (set.level >= levels)
        {
            error = source + ", line " + std::to_string(set.line) + ": fronds on branch level " +
                    std::to_string(set.level) + ", but the tree has " +
                    std::to_string(levels - 1);
            return false;
        }
    for (const LeafSet& set : d.leaves)
        if (set.level >= levels)
        {
            error = source + ", line " + std::to_string(set.line) + ": leaves on branch level " +
                    std::to_string(set.level) + ", but the tree has " +
                    std::to_string(levels - 1);
            return false;
        }
    // The caller's description changes only here, so after a failure it still holds what it held
    // before.
    description = std::move(d);
    return true;
}
} // namespace speedtree
