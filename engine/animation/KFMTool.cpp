/*
 * Holds animation sequences with their transitions, and layer groups, in two tables keyed by ID;
 * reads them from a text or binary file and writes them as binary. Load checks the header line,
 * picks the reader and fills the tables, largely through the editing methods. The tables hold raw
 * pointers that this class owns, but two default transitions are shared between entries, so
 * transitions are released through FreeTransition. Transitions, chain steps and group members name
 * sequences by ID, so renaming or removing a sequence walks them too. Relative paths are resolved
 * on request into one shared buffer.
 */
#include "engine/animation/KFMTool.h"

#include "engine/main/NiText.h"
#include "engine/main/NifStream.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/EngineFile.h"
#include "engine/system/MemoryStream.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* kDevazivePrefix = ";Devazive KFM File Version ";
// The length leaves out the closing zero and is also the offset of the version text in the header
// line, so it must change together with the prefix.
constexpr size_t kDevazivePrefixLength = 27;
constexpr const char* kVuRadoredPrefix = ";VuRadored Version ";
constexpr size_t kVuRadoredPrefixLength = 19;
constexpr uint32_t kFileBufferSize = 0x8000;
// Lines of the text form hold at most this many characters; longer ones continue as the next.
constexpr uint32_t kLineBufferSize = 256;

// Packs a version into one number that compares in version order, one byte for each part:
// Version(1, 2, 4) gives 0x01020400. The results of NifStream::ParseVersion are compared with it,
// so both must use the same layout.
constexpr uint32_t Version(uint32_t a, uint32_t b, uint32_t c = 0)
{
    return (a << 24) | (b << 16) | (c << 8);
}

// Stored paths may use either kind of slash, so the path helpers go through this test.
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The position of the last separator, npos when there is none.
size_t LastSeparator(std::string_view kPath)
{
    // The index is tested before it is lowered, so the unsigned counter ends at 0 without
    // wrapping, and an empty path skips the loop.
    for (size_t i = kPath.size(); i-- > 0;)
        if (IsSeparator(kPath[i]))
            return i;
    return std::string_view::npos;
}

// Drive letters, network paths and (on this platform) paths from the root are absolute.
bool IsAbsolutePath(const char* pcPath)
{
    // The second character is read only when the first is a separator, so an empty path is not
    // read past its end. A single leading backslash does not make a path absolute.
    return std::strchr(pcPath, ':') || (IsSeparator(pcPath[0]) && IsSeparator(pcPath[1])) ||
           pcPath[0] == '/';
}

// The size is tested first to guard the three reads. A bare ".." without a separator does not
// count, so a caller can cut off exactly three characters.
bool StartsWithParent(std::string_view kPath)
{
    return kPath.size() >= 3 && kPath[0] == '.' && kPath[1] == '.' && IsSeparator(kPath[2]);
}

// Puts a prefix before a stored path. A missing text stays missing instead of turning into the
// bare prefix, and a missing prefix counts as empty.
std::unique_ptr<char[]> Concat(const char* pcPrefix, const char* pcText)
{
    if (!pcText)
        return nullptr;
    std::string kText = pcPrefix ? pcPrefix : "";
    kText += pcText;
    return NiCopyText(kText.c_str());
}

// ---- binary primitives -----------------------------------------------------------------

// A string of the binary form: i32 length, then the bytes; 0 or less is no text.
bool ReadBinaryString(BinaryStream& kIn, std::unique_ptr<char[]>& rpcText)
{
    int32_t iLength = 0;
    if (!kIn.ReadValue(iLength))
        return false;
    // The old text goes before the length is looked at, so a length of 0 or less leaves null and
    // not the text of an earlier read.
    rpcText.reset();
    if (iLength <= 0)
        return true;
    // Tested before the allocation, so a broken length fails here instead of asking for up to 2 GB
    // of memory.
    if (!kIn.HasRemaining(static_cast<uint64_t>(iLength)))
        return false;
    rpcText.reset(new char[static_cast<size_t>(iLength) + 1]);
    if (!kIn.ReadBytes(rpcText.get(), static_cast<uint32_t>(iLength)))
        return false;
    // The file stores no closing zero; the allocation has one byte more than the length to hold
    // it.
    rpcText[iLength] = '\0';
    return true;
}

// The counterpart of ReadBinaryString. Null and empty text both become length 0, so an empty text
// comes back as null after a save and a load.
void WriteBinaryString(BinaryStream& kOut, const char* pcText)
{
    const int32_t iLength = pcText ? static_cast<int32_t>(std::strlen(pcText)) : 0;
    kOut.WriteValue(iLength);
    if (iLength > 0)
        kOut.WriteBytes(pcText, static_cast<uint32_t>(iLength));
}

// A count followed by elements of at least uiMinSize bytes each, checked against the bytes left.
bool ReadBinaryCount(BinaryStream& kIn, uint32_t& ruiCount, uint32_t uiMinSize)
{
    // Testing the whole block up front makes a broken count fail before the caller starts to add
    // entries for it.
    return kIn.ReadValue(ruiCount) && kIn.HasRemaining(ruiCount, uiMinSize);
}
} // namespace

// ---- the text form's line tokens ---------------------------------------------------------

class KFMTool::TextReader
{
public:
    // Only a reference to the stream is kept, so the stream must outlive the reader.
    explicit TextReader(BinaryStream& kIn) : m_kIn(kIn) {}

    // False at the end of the file.
    bool NextLine()
    {
        // The new line overwrites the buffer that earlier tokens point into. Text that is needed
        // after this call has to be copied first, as ReadText does with the default paths.
        if (ReadLine(m_kIn, m_acLine, kLineBufferSize) == 0)
            return false;
        m_pcPos = m_acLine;
        return true;
    }

    // A head or value token: after any '#', up to the next '#' or the end of the line.
    const char* Value() { return Token('#'); }
    // A field keyword: after any blanks, up to the next blank or the end of the line.
    const char* Keyword() { return Token(' '); }
    // The token is used up even when it does not match, so a failed test cannot be followed by a
    // try with another keyword at the same place.
    bool Keyword(const char* pcExpected)
    {
        const char* pcToken = Keyword();
        return pcToken && std::strcmp(pcToken, pcExpected) == 0;
    }
    bool Int(int32_t& riValue)
    {
        const char* pcToken = Value();
        if (!pcToken)
            return false;
        // strtol gives 0 for text that is not a number and ignores what follows the digits; only a
        // missing token makes the call fail.
        riValue = static_cast<int32_t>(std::strtol(pcToken, nullptr, 10));
        return true;
    }
    bool Float(float& rfValue)
    {
        const char* pcToken = Value();
        if (!pcToken)
            return false;
        // As with Int, text that is not a number reads as 0 and does not fail.
        rfValue = static_cast<float>(std::strtod(pcToken, nullptr));
        return true;
    }
    // A value where "NULL" stands for no text; false when the token is missing.
    bool Text(const char*& rpcText)
    {
        const char* pcToken = Value();
        if (!pcToken)
            return false;
        // The result points into the line buffer or is null; nothing is allocated.
        rpcText = std::strcmp(pcToken, "NULL") == 0 ? nullptr : pcToken;
        return true;
    }

private:
    // Cuts the next token out of the line in place and moves the position behind it. For
    // "ANIMATION#EVENTCODE 3#Walk", Value gives "ANIMATION", Keyword gives "EVENTCODE", and two
    // more Value calls give "3" and "Walk". Null means that the line has no token left.
    const char* Token(char cDelimiter)
    {
        // A run of delimiters counts as one, so "A##B" gives "A" and then "B". An empty field
        // cannot be seen this way, which is why the format writes NULL for missing text.
        while (*m_pcPos == cDelimiter)
            ++m_pcPos;
        if (!*m_pcPos)
            return nullptr;
        char* pcStart = m_pcPos;
        while (*m_pcPos && *m_pcPos != cDelimiter)
            ++m_pcPos;
        // At the end of the line the position stays on the closing zero, so later calls return
        // null instead of running past the text.
        if (*m_pcPos)
            *m_pcPos++ = '\0';
        return pcStart;
    }

    BinaryStream& m_kIn;
    char m_acLine[kLineBufferSize] = {};
    // Starts on an empty line, so a token asked for before the first NextLine is null.
    char* m_pcPos = m_acLine;
};

// ---- life --------------------------------------------------------------------------------

KFMTool::BlendPair::BlendPair(const char* pcStartKey, const char* pcTargetKey)
    : m_pcStartKey(NiCopyText(pcStartKey)), m_pcTargetKey(NiCopyText(pcTargetKey))
{
}

// The two default transitions live as long as the tool. Their third argument is the marker by
// which GetTransitionType tells them from ordinary transitions; type and duration can be replaced
// by a binary file.
KFMTool::KFMTool(const char* pcBasePath)
    : m_pcBasePath(NiCopyText(pcBasePath)), m_pkDefaultA(new Transition(Morph, 0.25f, DefaultA)),
      m_pkDefaultB(new Transition(CrossFade, 0.25f, DefaultB))
{
}

KFMTool::~KFMTool()
{
    // The entries go first: they may point to the defaults, and FreeTransition needs both default
    // pointers to recognise the shared ones.
    RemoveAllEntries();
    delete m_pkDefaultA;
    delete m_pkDefaultB;
}

// Deletes the objects while walking and empties each table afterwards, since the tables hold plain
// pointers and do not free them. The default transitions stay, so the tool can be filled again.
void KFMTool::RemoveAllEntries()
{
    NiTMapIterator pos = m_kSequences.GetFirstPos();
    while (pos)
    {
        int32_t iKey = 0;
        Sequence* pkSequence = nullptr;
        m_kSequences.GetNext(pos, iKey, pkSequence);
        DestroySequence(pkSequence);
    }
    m_kSequences.RemoveAll();
    pos = m_kLayerGroups.GetFirstPos();
    while (pos)
    {
        int32_t iKey = 0;
        LayerGroup* pkGroup = nullptr;
        m_kLayerGroups.GetNext(pos, iKey, pkGroup);
        delete pkGroup;
    }
    m_kLayerGroups.RemoveAll();
}

// Deletes a transition unless it is one of the shared defaults. Several table entries may point to
// the same default, so a plain delete would leave the others dangling and free it again later.
void KFMTool::FreeTransition(Transition* pkTransition) const
{
    if (pkTransition != m_pkDefaultA && pkTransition != m_pkDefaultB)
        delete pkTransition;
}

// Frees a sequence and its transitions but leaves the sequence table alone. The caller must take
// the entry out of the table, or empty the table after the walk. Null is accepted.
void KFMTool::DestroySequence(Sequence* pkSequence) const
{
    if (!pkSequence)
        return;
    NiTMapIterator pos = pkSequence->m_kTransitions.GetFirstPos();
    while (pos)
    {
        int32_t iKey = 0;
        Transition* pkTransition = nullptr;
        pkSequence->m_kTransitions.GetNext(pos, iKey, pkTransition);
        FreeTransition(pkTransition);
    }
    delete pkSequence;
}

// ---- loading -----------------------------------------------------------------------------

KFMTool::KFMResult KFMTool::LoadFile(std::string_view kPath)
{
    // Opened with mode 0 for reading; SaveFile passes 1 for writing.
    std::unique_ptr<BinaryStream> spFile = OpenEngineFile(kPath, 0, kFileBufferSize);
    if (!spFile || !spFile->IsGood())
        return FileNotOpened;
    return Load(*spFile, kPath);
}

// Reads the header line, sets the base path and hands the rest of the stream to the matching
// reader. The tables are not emptied first: entries with new IDs are added and those with known
// IDs are replaced. After a failure, entries read up to that point stay.
KFMTool::KFMResult KFMTool::Load(BinaryStream& kInput, std::string_view kPath)
{
    std::string kLine;
    ReadLine(kInput, kLine, kLineBufferSize);

    bool bDevazive = false;
    bool bBinary = false;
    std::string kVersion;
    if (kLine.compare(0, kDevazivePrefixLength, kDevazivePrefix) == 0)
    {
        bDevazive = true;
        // The version text starts at offset 27, so in "1.2.4b" the mark for binary is at offset 32
        // and the version takes five characters.
        if (kLine.size() > 32 && kLine[32] == 'b')
        {
            bBinary = true;
            kVersion = kLine.substr(kDevazivePrefixLength, 5);
        }
        else
        {
            bBinary = (kLine.size() == 31 || kLine.size() == 32) && kLine[30] == 'b';
            kVersion = kLine.substr(kDevazivePrefixLength, 3);
        }
    }
    else if (kLine.compare(0, kVuRadoredPrefixLength, kVuRadoredPrefix) == 0)
    {
        kVersion = kLine.substr(kVuRadoredPrefixLength, 3);
    }
    else
    {
        return BadVersion;
    }
    const uint32_t uiVersion = NifStream::ParseVersion(kVersion);

    bool bTextBody = true;
    if (bDevazive)
    {
        // Under this header, versions from 1.2 to 1.2.4 must be binary, and a missing mark makes
        // the file invalid. Versions below 1.2 go to the text reader.
        if (uiVersion >= Version(1, 2))
        {
            if (uiVersion > Version(1, 2, 4))
                return BadVersion;
            if (!bBinary)
                return InvalidFile;
            bTextBody = false;
        }
    }
    else if (uiVersion < Version(1, 1) || uiVersion > Version(5, 0))
    {
        return BadVersion;
    }

    // Relative paths in the file are meant from its own folder, so that folder becomes the base
    // path, with its closing separator kept because ResolvePath adds none. A bare file name clears
    // the base path.
    const size_t uiSeparator = LastSeparator(kPath);
    if (uiSeparator != std::string_view::npos)
        SetBasePath(std::string(kPath.substr(0, uiSeparator + 1)).c_str());
    else
        SetBasePath(nullptr);

    if (!bTextBody)
        return ReadBinary(kInput, uiVersion);
    // The other header form gains fields with its version: chain steps and pair counts from 2.0,
    // default paths from 2.1. Version 1.1, for example, has neither.
    const bool bNewFields = bDevazive || uiVersion >= Version(2, 0);
    const bool bDefaultPaths = bDevazive || uiVersion >= Version(2, 1);
    const KFMResult eResult = ReadText(kInput, bNewFields, bDefaultPaths);
    // ReadText stores -1 for chain step durations because the text form has none. They can be
    // settled only once all sequences are known, since a step may refer to one further down.
    if (eResult == Success)
        FixChainDurations();
    return eResult;
}

// Reads one record per line, chosen by the head token. Default paths apply to the MODEL and
// ANIMATION lines after them, and TRANSITION lines belong to the ANIMATION line before them. An
// unknown head or a missing field makes the file invalid.
KFMTool::KFMResult KFMTool::ReadText(BinaryStream& kInput, bool bNewFields, bool bDefaultPaths)
{
    TextReader kReader(kInput);
    std::unique_ptr<char[]> pcModelPrefix;
    std::unique_ptr<char[]> pcSequencePrefix;
    bool bHaveSource = false;
    int32_t iSource = 0;

    while (kReader.NextLine())
    {
        const char* pcHead = kReader.Value();
        // Blank lines, lines of nothing but '#' and comment lines are skipped.
        if (!pcHead || pcHead[0] == ';')
            continue;

        // Anything after this line is ignored. A file that simply stops without it also succeeds,
        // through the return after the loop.
        if (std::strcmp(pcHead, "END_KFM_FILE") == 0)
            return Success;

        if (std::strcmp(pcHead, "DEFAULTPATHS") == 0)
        {
            int32_t iFlag = 0;
            if (!kReader.Int(iFlag))
                return InvalidFile;
            // The flag must be present even when it is not used. With any value but 1, or in a
            // version without default paths, no path lines are expected to follow.
            if (iFlag != 1 || !bDefaultPaths)
                continue;
            const char* pcPath = nullptr;
            // The two path lines must come next and in this order, with no blank or comment line
            // between. The path is copied before the second NextLine overwrites it.
            if (!kReader.NextLine() || !(pcHead = kReader.Value()) ||
                std::strcmp(pcHead, "DEFAULTNIFPATH") != 0 || !kReader.Text(pcPath))
                return InvalidFile;
            pcModelPrefix = NiCopyText(pcPath);
            if (!kReader.NextLine() || !(pcHead = kReader.Value()) ||
                std::strcmp(pcHead, "DEFAULTKFPATH") != 0 || !kReader.Text(pcPath))
                return InvalidFile;
            pcSequencePrefix = NiCopyText(pcPath);
        }
        else if (std::strcmp(pcHead, "MODEL") == 0)
        {
            const char* pcPath = nullptr;
            const char* pcRoot = nullptr;
            if (!kReader.Text(pcPath) || !kReader.Text(pcRoot))
                return InvalidFile;
            m_pcModelPath = Concat(pcModelPrefix.get(), pcPath);
            SetModelRoot(pcRoot);
        }
        else if (std::strcmp(pcHead, "ANIMATION") == 0)
        {
            int32_t iCode = 0;
            int32_t iIndex = 0;
            const char* pcName = nullptr;
            const char* pcFile = nullptr;
            // The tokens are taken strictly from left to right, and the || chain keeps that order
            // and stops at the first missing one.
            if (!kReader.Keyword("EVENTCODE") || !kReader.Int(iCode) || !kReader.Text(pcName) ||
                !kReader.Text(pcFile) || !kReader.Keyword("INDEX") || !kReader.Int(iIndex))
                return InvalidFile;
            // A code seen before replaces the earlier sequence together with its transitions.
            AddSequence(iCode, pcName, Concat(pcSequencePrefix.get(), pcFile).get(), iIndex);
            iSource = iCode;
            bHaveSource = true;
        }
        else if (std::strcmp(pcHead, "\tTRANSITION") == 0)
        {
            // A transition belongs to the sequence of the last ANIMATION line.
            if (!bHaveSource)
                return InvalidFile;
            int32_t iDest = 0;
            float fDuration = 0.0f;
            if (!kReader.Keyword("EVENTCODE") || !kReader.Int(iDest) || !kReader.Keyword("TYPE"))
                return InvalidFile;
            const char* pcType = kReader.Value();
            int32_t iType = 0;
            // The text form knows just these two type names. A chain is written as one of them and
            // recognised below by its number of steps.
            if (pcType && std::strcmp(pcType, "BLEND") == 0)
                iType = Blend;
            else if (pcType && std::strcmp(pcType, "MORPH") == 0)
                iType = Morph;
            else
                return InvalidFile;
            if (!kReader.Keyword("DURATION") || !kReader.Float(fDuration))
                return InvalidFile;
            AddTransition(iSource, iDest, iType, fDuration);

            int32_t iPairs = 1;
            if (bNewFields)
            {
                int32_t iSteps = 0;
                if (!kReader.Keyword("INTERMEDIATEANIMS") || !kReader.Int(iSteps))
                    return InvalidFile;
                // The type must change before the steps are added, because AddChainStep refuses a
                // transition that is not a chain.
                if (iSteps > 0)
                {
                    if (Transition* pkTransition = GetTransition(iSource, iDest))
                        pkTransition->SetType(Chain);
                }
                for (int32_t i = 0; i < iSteps; ++i)
                {
                    int32_t iStep = 0;
                    if (!kReader.Int(iStep))
                        return InvalidFile;
                    // The duration of -1 marks the step for FixChainDurations. The result is not
                    // looked at, so a step that would make the chain too long is dropped and
                    // reading goes on.
                    AddChainStep(iSource, iDest, iStep, -1.0f);
                }
                if (!kReader.Keyword("TEXTKEYPAIRS") || !kReader.Int(iPairs))
                    return InvalidFile;
            }
            // Without a pair count the line holds exactly one pair. Pairs are read for all types
            // to use up the fields, but AddBlendPair turns them down unless the type is still
            // Blend.
            for (int32_t i = 0; i < iPairs; ++i)
            {
                const char* pcStart = nullptr;
                const char* pcTarget = nullptr;
                if (!kReader.Text(pcStart) || !kReader.Text(pcTarget))
                    return InvalidFile;
                if (pcStart || pcTarget)
                    AddBlendPair(iSource, iDest, pcStart, pcTarget);
            }
        }
        else if (std::strcmp(pcHead, "LAYERGROUP") == 0)
        {
            int32_t iGroup = 0;
            int32_t iLayers = 0;
            const char* pcName = nullptr;
            if (!kReader.Keyword("GROUPID") || !kReader.Int(iGroup) || !kReader.Text(pcName) ||
                !kReader.Keyword("LAYERS") || !kReader.Int(iLayers))
                return InvalidFile;
            AddLayerGroup(iGroup, pcName);
            for (int32_t i = 0; i < iLayers; ++i)
            {
                int32_t iCode = 0;
                int32_t iPriority = 0;
                if (!kReader.Int(iCode) || !kReader.Int(iPriority))
                    return InvalidFile;
                // The text form gives just code and priority, so weight, ease times and the
                // synchronize ID get these fixed values.
                AddLayerGroupMember(iGroup, iCode, iPriority, 1.0f, 0.0f, 0.0f, -2);
            }
        }
        else
        {
            return InvalidFile;
        }
    }
    return Success;
}

// Reads the body in the same field order in which Save writes it, with branches for older
// versions. Entries are stored as they are read, so after InvalidFile the tables keep what was
// complete and perhaps one partly filled entry.
KFMTool::KFMResult KFMTool::ReadBinary(BinaryStream& kIn, uint32_t uiVersion)
{
    std::unique_ptr<char[]> pcModelPrefix;
    std::unique_ptr<char[]> pcSequencePrefix;
    // Versions before 1.2.3 may carry the two path prefixes, announced by one byte. An empty
    // prefix reads as null and is then treated as absent.
    if (uiVersion < Version(1, 2, 3))
    {
        uint8_t ucFlag = 0;
        if (!kIn.ReadValue(ucFlag))
            return InvalidFile;
        if (ucFlag && (!ReadBinaryString(kIn, pcModelPrefix) || !ReadBinaryString(kIn, pcSequencePrefix)))
            return InvalidFile;
    }

    std::unique_ptr<char[]> pcText;
    if (!ReadBinaryString(kIn, pcText))
        return InvalidFile;
    m_pcModelPath = pcModelPrefix ? Concat(pcModelPrefix.get(), pcText.get()) : std::move(pcText);
    if (!ReadBinaryString(kIn, pcText))
        return InvalidFile;
    m_pcModelRoot = std::move(pcText);

    if (uiVersion >= Version(1, 2, 2))
    {
        int32_t aiTypes[2] = {0, 0};
        float afDurations[2] = {0.0f, 0.0f};
        if (!kIn.ReadValues(aiTypes, 2) || !kIn.ReadValues(afDurations, 2))
            return InvalidFile;
        // The shared defaults are changed in place, so entries that point to them take the new
        // values at once. Their markers are left alone. Files before 1.2.2 leave type and duration
        // as they were.
        m_pkDefaultA->m_iType = aiTypes[0];
        m_pkDefaultB->m_iType = aiTypes[1];
        m_pkDefaultA->m_fDuration = afDurations[0];
        m_pkDefaultB->m_fDuration = afDurations[1];
    }

    // Smallest sizes: a sequence 20 bytes, a transition 8, a pair 8, a step 8, a group 12.
    uint32_t uiSequences = 0;
    // The 20 bytes are five fields of four: code, two string lengths, index and transition count.
    // The strings and transitions only add to that.
    if (!ReadBinaryCount(kIn, uiSequences, 20))
        return InvalidFile;
    for (uint32_t s = 0; s < uiSequences; ++s)
    {
        int32_t iCode = 0;
        int32_t iIndex = 0;
        std::unique_ptr<char[]> pcName;
        std::unique_ptr<char[]> pcFile;
        if (!kIn.ReadValue(iCode) || !ReadBinaryString(kIn, pcName) || !ReadBinaryString(kIn, pcFile) ||
            !kIn.ReadValue(iIndex))
            return InvalidFile;
        if (pcSequencePrefix)
            pcFile = Concat(pcSequencePrefix.get(), pcFile.get());
        AddSequence(iCode, pcName.get(), pcFile.get(), iIndex);
        // AddSequence has just stored this code, so the lookup finds it, and the pointer stays
        // valid until the next sequence is added.
        Sequence* pkSequence = GetSequence(iCode);

        uint32_t uiTransitions = 0;
        if (!ReadBinaryCount(kIn, uiTransitions, 8))
            return InvalidFile;
        for (uint32_t t = 0; t < uiTransitions; ++t)
        {
            int32_t iDest = 0;
            int32_t iType = 0;
            if (!kIn.ReadValue(iDest) || !kIn.ReadValue(iType))
                return InvalidFile;
            // A default transition is stored as target and type alone. No duration, pairs or steps
            // follow, so reading on here would take bytes of the next entry.
            if (iType == DefaultA || iType == DefaultB)
            {
                AddTransition(iCode, iDest, iType, 0.0f);
                continue;
            }
            float fDuration = 0.0f;
            if (!kIn.ReadValue(fDuration))
                return InvalidFile;
            Transition* pkTransition = new Transition(iType, fDuration);
            Transition* pkOld = nullptr;
            if (pkSequence->m_kTransitions.GetAt(iDest, pkOld))
                FreeTransition(pkOld);
            // Stored before its pairs and steps are read, so the table already owns it and an
            // early return does not leak it.
            pkSequence->m_kTransitions.SetAt(iDest, pkTransition);

            uint32_t uiPairs = 0;
            if (!ReadBinaryCount(kIn, uiPairs, 8))
                return InvalidFile;
            for (uint32_t p = 0; p < uiPairs; ++p)
            {
                std::unique_ptr<char[]> pcStart;
                std::unique_ptr<char[]> pcTarget;
                if (!ReadBinaryString(kIn, pcStart) || !ReadBinaryString(kIn, pcTarget))
                    return InvalidFile;
                // Added directly, without the checks of AddBlendPair, so pairs are kept for any
                // type and even when both keys are null.
                pkTransition->m_kBlendPairs.push_back(
                    std::make_unique<BlendPair>(pcStart.get(), pcTarget.get()));
            }
            uint32_t uiSteps = 0;
            if (!ReadBinaryCount(kIn, uiSteps, 8))
                return InvalidFile;
            // A count of 3 in such a file gives one step read and dropped and two kept. The test
            // for more than 0 keeps the unsigned count from wrapping.
            if (uiVersion < Version(1, 2, 4) && uiSteps > 0)
            {
                // Files before 1.2.4 store one step too many in front.
                ChainStep kDiscarded;
                if (!kIn.ReadValue(kDiscarded.m_iSequenceID) || !kIn.ReadValue(kDiscarded.m_fDuration))
                    return InvalidFile;
                --uiSteps;
            }
            for (uint32_t c = 0; c < uiSteps; ++c)
            {
                ChainStep kStep;
                if (!kIn.ReadValue(kStep.m_iSequenceID) || !kIn.ReadValue(kStep.m_fDuration))
                    return InvalidFile;
                // No length limit is applied here as AddChainStep does; ExpandInto has its own
                // limit and so copes with chains that lead back to themselves.
                pkTransition->m_kChainSteps.push_back(kStep);
            }
        }
    }

    // Five fields of four bytes make 20, and the synchronize ID, stored from 1.2.1 on, makes 24.
    const uint32_t uiMemberSize = uiVersion >= Version(1, 2, 1) ? 24 : 20;
    uint32_t uiGroups = 0;
    if (!ReadBinaryCount(kIn, uiGroups, 12))
        return InvalidFile;
    for (uint32_t g = 0; g < uiGroups; ++g)
    {
        int32_t iGroup = 0;
        std::unique_ptr<char[]> pcName;
        if (!kIn.ReadValue(iGroup) || !ReadBinaryString(kIn, pcName))
            return InvalidFile;
        AddLayerGroup(iGroup, pcName.get());
        LayerGroup* pkGroup = GetLayerGroup(iGroup);
        uint32_t uiMembers = 0;
        if (!ReadBinaryCount(kIn, uiMembers, uiMemberSize))
            return InvalidFile;
        for (uint32_t m = 0; m < uiMembers; ++m)
        {
            LayerGroupMember kMember;
            kIn.ReadValue(kMember.m_iSequenceID);
            kIn.ReadValue(kMember.m_iPriority);
            kIn.ReadValue(kMember.m_fWeight);
            kIn.ReadValue(kMember.m_fEaseInTime);
            kIn.ReadValue(kMember.m_fEaseOutTime);
            if (uiVersion >= Version(1, 2, 1))
                kIn.ReadValue(kMember.m_iSynchronizeSequenceID);
            // One test after all reads of the member is enough, because a failed read is
            // remembered by the stream. The member is added only when it is complete.
            if (kIn.ReadFailed())
                return InvalidFile;
            pkGroup->m_kMembers.push_back(kMember);
        }
    }
    return kIn.ReadFailed() ? InvalidFile : Success;
}

// Gives a duration of 0 to the chain steps whose onward leg is a blend with a single pair starting
// at the "end" key. For a chain from 1 to 5 with steps 2 and 3, step 2 looks at the transition
// from 2 to 3 and step 3 at the one from 3 to 5. Other steps keep their -1.
void KFMTool::FixChainDurations()
{
    NiTMapIterator pos = m_kSequences.GetFirstPos();
    while (pos)
    {
        int32_t iCode = 0;
        Sequence* pkSequence = nullptr;
        m_kSequences.GetNext(pos, iCode, pkSequence);
        NiTMapIterator tpos = pkSequence->m_kTransitions.GetFirstPos();
        while (tpos)
        {
            int32_t iDest = 0;
            Transition* pkChain = nullptr;
            pkSequence->m_kTransitions.GetNext(tpos, iDest, pkChain);
            if (pkChain->m_iType != Chain)
                continue;
            std::vector<ChainStep>& kSteps = pkChain->m_kChainSteps;
            for (size_t i = 0; i < kSteps.size(); ++i)
            {
                // The exact comparison works because -1 is stored unchanged and a float holds it
                // without rounding.
                if (kSteps[i].m_fDuration != -1.0f)
                    continue;
                const int32_t iNext = i + 1 < kSteps.size() ? kSteps[i + 1].m_iSequenceID : iDest;
                const Transition* pkLeg = GetTransition(kSteps[i].m_iSequenceID, iNext);
                if (pkLeg && pkLeg->m_iType == Blend && pkLeg->m_kBlendPairs.size() == 1 &&
                    NiTextEqual(pkLeg->m_kBlendPairs[0]->GetStartKey(), "end"))
                    kSteps[i].m_fDuration = 0.0f;
            }
        }
    }
}

// ---- saving ------------------------------------------------------------------------------

KFMTool::KFMResult KFMTool::SaveFile(std::string_view kPath, bool bBinary)
{
    // The text form is never written; refuse before anything is touched.
    if (!bBinary)
        return InvalidFile;

    const size_t uiSeparator = LastSeparator(kPath);
    if (uiSeparator != std::string_view::npos)
    {
        const std::string kFolder(kPath.substr(0, uiSeparator + 1));
        // Relative paths need some base to be resolved below. Without one they are taken to lie in
        // the target folder.
        if (!m_pcBasePath)
            SetBasePath(kFolder.c_str());
        // The path is resolved against the old base and then expressed from the new folder, so it
        // still names the same file. MakeRelative returns its own string, so the old text can be
        // replaced safely.
        if (m_pcModelPath)
            m_pcModelPath = NiCopyText(MakeRelative(GetFullModelPath(), kFolder).c_str());
        NiTMapIterator pos = m_kSequences.GetFirstPos();
        while (pos)
        {
            int32_t iCode = 0;
            Sequence* pkSequence = nullptr;
            m_kSequences.GetNext(pos, iCode, pkSequence);
            // Only the sequence is changed and not the table, so the walk stays valid.
            if (pkSequence->m_pcFilename)
                pkSequence->m_pcFilename =
                    NiCopyText(MakeRelative(GetFullSequencePath(iCode), kFolder).c_str());
        }
        // This must follow the rewriting above, which needs the old base. From here on the stored
        // paths and the base belong together again, and they stay so even if the file cannot be
        // opened.
        SetBasePath(kFolder.c_str());
    }

    // The whole file is made in memory first, so that a failed open leaves nothing behind.
    MemoryStream kBytes;
    Save(kBytes);
    std::unique_ptr<BinaryStream> spFile = OpenEngineFile(kPath, 1, kFileBufferSize);
    if (!spFile || !spFile->IsGood())
        return FileNotOpened;
    if (!spFile->WriteBytes(kBytes.GetBuffer(), kBytes.GetSize()))
        return FileNotOpened;
    return Success;
}

// Writes the tables in the newest layout that Load accepts. The order and width of the fields must
// stay the same as in ReadBinary, and a change of layout needs a new version in the header.
// Nothing in the tool is changed.
KFMTool::KFMResult KFMTool::Save(BinaryStream& kOut)
{
    WriteString(kOut, kDevazivePrefix);
    // Load expects the version right behind the prefix and the 'b' right behind the version. The
    // line break ends the header, and the binary body starts after it.
    WriteString(kOut, "1.2.4b\n");
    WriteBinaryString(kOut, m_pcModelPath.get());
    WriteBinaryString(kOut, m_pcModelRoot.get());
    kOut.WriteValue(m_pkDefaultA->m_iType);
    kOut.WriteValue(m_pkDefaultB->m_iType);
    kOut.WriteValue(m_pkDefaultA->m_fDuration);
    kOut.WriteValue(m_pkDefaultB->m_fDuration);

    kOut.WriteValue(m_kSequences.GetCount());
    NiTMapIterator pos = m_kSequences.GetFirstPos();
    while (pos)
    {
        int32_t iCode = 0;
        Sequence* pkSequence = nullptr;
        m_kSequences.GetNext(pos, iCode, pkSequence);
        // The ID kept in the sequence equals its table key; AddSequence and ChangeSequenceID set
        // both.
        kOut.WriteValue(pkSequence->m_iSequenceID);
        WriteBinaryString(kOut, pkSequence->m_pcName.get());
        WriteBinaryString(kOut, pkSequence->m_pcFilename.get());
        kOut.WriteValue(pkSequence->m_iAnimIndex);
        kOut.WriteValue(pkSequence->m_kTransitions.GetCount());
        NiTMapIterator tpos = pkSequence->m_kTransitions.GetFirstPos();
        while (tpos)
        {
            int32_t iDest = 0;
            Transition* pkTransition = nullptr;
            pkSequence->m_kTransitions.GetNext(tpos, iDest, pkTransition);
            // For a shared default this gives the marker and not the type it stands for, so the
            // entry is still a default after loading.
            const int32_t iType = GetTransitionType(pkTransition);
            kOut.WriteValue(iDest);
            kOut.WriteValue(iType);
            // ReadBinary expects nothing more for a default; its duration was written once near
            // the start.
            if (iType == DefaultA || iType == DefaultB)
                continue;
            kOut.WriteValue(pkTransition->m_fDuration);
            kOut.WriteValue(static_cast<uint32_t>(pkTransition->m_kBlendPairs.size()));
            for (const auto& spPair : pkTransition->m_kBlendPairs)
            {
                WriteBinaryString(kOut, spPair->GetStartKey());
                WriteBinaryString(kOut, spPair->GetTargetKey());
            }
            kOut.WriteValue(static_cast<uint32_t>(pkTransition->m_kChainSteps.size()));
            for (const ChainStep& kStep : pkTransition->m_kChainSteps)
            {
                kOut.WriteValue(kStep.m_iSequenceID);
                kOut.WriteValue(kStep.m_fDuration);
            }
        }
    }

    kOut.WriteValue(m_kLayerGroups.GetCount());
    pos = m_kLayerGroups.GetFirstPos();
    while (pos)
    {
        int32_t iGroup = 0;
        LayerGroup* pkGroup = nullptr;
        m_kLayerGroups.GetNext(pos, iGroup, pkGroup);
        kOut.WriteValue(pkGroup->m_iGroupID);
        WriteBinaryString(kOut, pkGroup->m_pcName.get());
        kOut.WriteValue(static_cast<uint32_t>(pkGroup->m_kMembers.size()));
        for (const LayerGroupMember& kMember : pkGroup->m_kMembers)
        {
            kOut.WriteValue(kMember.m_iSequenceID);
            kOut.WriteValue(kMember.m_iPriority);
            kOut.WriteValue(kMember.m_fWeight);
            kOut.WriteValue(kMember.m_fEaseInTime);
            kOut.WriteValue(kMember.m_fEaseOutTime);
            kOut.WriteValue(kMember.m_iSynchronizeSequenceID);
        }
    }
    // Failures are looked at once, after the last write.
    return kOut.WriteFailed() ? FileNotOpened : Success;
}

// ---- paths -------------------------------------------------------------------------------

void KFMTool::SetBasePath(const char* pcPath)
{
    // The copy is made before the old text is freed, so even the text held now may be passed in.
    // The base should end in a separator, because ResolvePath joins without adding one.
    m_pcBasePath = NiCopyText(pcPath);
}

void KFMTool::SetModelPath(const char* pcPath)
{
    m_pcModelPath = NiCopyText(pcPath);
}

void KFMTool::SetModelRoot(const char* pcName)
{
    m_pcModelRoot = NiCopyText(pcName);
}

// The result may point into the buffer shared with GetFullSequencePath, so copy it before asking
// for another path.
const char* KFMTool::GetFullModelPath()
{
    return ResolvePath(m_pcModelPath.get());
}

const char* KFMTool::GetFullSequencePath(int32_t iSequenceID)
{
    const Sequence* pkSequence = GetSequence(iSequenceID);
    return pkSequence ? ResolvePath(pkSequence->m_pcFilename.get()) : nullptr;
}

// Turns a stored path into a full one. An absolute path comes back as the same pointer, a relative
// one is built in m_kFullPath and holds until the next call that builds one. Null comes back for a
// null path, or for a relative one without a base.
const char* KFMTool::ResolvePath(const char* pcPath)
{
    if (!pcPath)
        return nullptr;
    if (IsAbsolutePath(pcPath))
        return pcPath;
    if (!m_pcBasePath)
        return nullptr;
    std::string kFolder = m_pcBasePath.get();
    std::string_view kRelative = pcPath;
    // Each leading "..\" takes one folder off the base. From "C:\game\anim\" and "..\models\a.nif"
    // the folder becomes "C:\game\" and the result "C:\game\models\a.nif".
    while (StartsWithParent(kRelative))
    {
        size_t uiCut = LastSeparator(kFolder);
        // The last separator closes the folder itself, so the one before it marks the parent. The
        // size test keeps a drive root such as "C:\" from being cut further.
        if (uiCut != std::string::npos && uiCut + 1 == kFolder.size() && kFolder.size() > 3)
            uiCut = LastSeparator(std::string_view(kFolder).substr(0, uiCut));
        kFolder.resize(uiCut == std::string::npos ? 0 : uiCut + 1);
        kRelative.remove_prefix(3);
    }
    m_kFullPath = kFolder;
    m_kFullPath += kRelative;
    return m_kFullPath.c_str();
}

// Goes up from the folder until it is a prefix of the full path and writes one "..\" for each
// level. "C:\game\models\a.nif" seen from "C:\game\anim\" fails once, matches at "C:\game\" and
// gives "..\models\a.nif". The comparison is by exact characters, so case and slash kind must
// agree.
std::string KFMTool::MakeRelative(const char* pcFullPath, const std::string& kFolder) const
{
    if (!pcFullPath)
        return std::string();
    const std::string_view kFull = pcFullPath;
    std::string kDir = kFolder;
    uint32_t uiUp = 0;
    while (kFull.compare(0, kDir.size(), kDir) != 0)
    {
        // Without its closing separator the folder's own name is what gets cut next, so each round
        // shortens the text and the loop must end.
        if (!kDir.empty() && IsSeparator(kDir.back()))
            kDir.pop_back();
        const size_t uiCut = LastSeparator(kDir);
        // Nothing in common, for example another drive: the full path is kept.
        if (uiCut == std::string::npos)
            return std::string(kFull);
        kDir.resize(uiCut + 1);
        ++uiUp;
    }
    std::string kResult;
    for (uint32_t i = 0; i < uiUp; ++i)
        kResult += "..\\";
    kResult += kFull.substr(kDir.size());
    return kResult;
}

// ---- queries -----------------------------------------------------------------------------

KFMTool::Sequence* KFMTool::GetSequence(int32_t iSequenceID) const
{
    // The null set here is the answer for an unknown ID. The pointer still belongs to the table.
    Sequence* pkSequence = nullptr;
    m_kSequences.GetAt(iSequenceID, pkSequence);
    return pkSequence;
}

// Null covers both an unknown source and a source without a transition to this target. The result
// may be a shared default, and changing that would change it for other entries as well.
KFMTool::Transition* KFMTool::GetTransition(int32_t iSrcID, int32_t iDesID) const
{
    const Sequence* pkSequence = GetSequence(iSrcID);
    Transition* pkTransition = nullptr;
    if (pkSequence)
        pkSequence->m_kTransitions.GetAt(iDesID, pkTransition);
    return pkTransition;
}

// The flag is written only on Success and keeps its old value for an unknown source. An unknown
// target is not an error of its own; it simply has no transition unless one was added.
KFMTool::KFMResult KFMTool::IsValidTransition(int32_t iSrcID, int32_t iDesID, bool& rbValid) const
{
    if (!GetSequence(iSrcID))
        return SequenceNotFound;
    rbValid = GetTransition(iSrcID, iDesID) != nullptr;
    return Success;
}

// Gives the marker for the shared defaults and the plain type otherwise. Callers that must tell a
// default from an ordinary transition of the same type need this and not m_iType.
int32_t KFMTool::GetTransitionType(const Transition* pkTransition)
{
    if (pkTransition->m_iMarker == DefaultA || pkTransition->m_iMarker == DefaultB)
        return pkTransition->m_iMarker;
    return pkTransition->m_iType;
}

// The IDs come in the order of the table walk, not sorted. The list is a copy, so the caller may
// edit the table while going through it.
std::vector<int32_t> KFMTool::GetSequenceIDs() const
{
    std::vector<int32_t> kIDs;
    NiTMapIterator pos = m_kSequences.GetFirstPos();
    while (pos)
    {
        int32_t iCode = 0;
        Sequence* pkSequence = nullptr;
        m_kSequences.GetNext(pos, iCode, pkSequence);
        kIDs.push_back(iCode);
    }
    return kIDs;
}

std::vector<int32_t> KFMTool::GetLayerGroupIDs() const
{
    std::vector<int32_t> kIDs;
    NiTMapIterator pos = m_kLayerGroups.GetFirstPos();
    while (pos)
    {
        int32_t iGroup = 0;
        LayerGroup* pkGroup = nullptr;
        m_kLayerGroups.GetNext(pos, iGroup, pkGroup);
        kIDs.push_back(iGroup);
    }
    return kIDs;
}

// Finds the lowest free ID from 0 up to and including kMaxUnusedID; with 0, 1 and 3 in use it
// gives 2. When all of them are taken it gives -1. The ID is not reserved.
int32_t KFMTool::FindUnusedSequenceID() const
{
    if (m_kSequences.IsEmpty())
        return 0;
    for (int32_t i = 0; i <= kMaxUnusedID; ++i)
        if (!GetSequence(i))
            return i;
    return -1;
}

int32_t KFMTool::FindUnusedLayerGroupID() const
{
    if (m_kLayerGroups.IsEmpty())
        return 0;
    for (int32_t i = 0; i <= kMaxUnusedID; ++i)
        if (!GetLayerGroup(i))
            return i;
    return -1;
}

KFMTool::LayerGroup* KFMTool::GetLayerGroup(int32_t iGroupID) const
{
    LayerGroup* pkGroup = nullptr;
    m_kLayerGroups.GetAt(iGroupID, pkGroup);
    return pkGroup;
}

// Lists the sequence IDs that a chain runs through, source and target included. A chain from 1 to
// 5 with steps 2 and 3, whose legs are not chains themselves, gives 1, 2, 3, 5.
std::vector<int32_t> KFMTool::ExpandChain(int32_t iSrcID, int32_t iDesID, const Transition* pkChain) const
{
    std::vector<int32_t> kList;
    ExpandInto(iSrcID, iDesID, pkChain, kList);
    return kList;
}

void KFMTool::ExpandInto(int32_t iSrcID, int32_t iDesID, const Transition* pkChain,
                         std::vector<int32_t>& kList) const
{
    // Every level adds its source before it goes deeper, so the limit also ends cycles.
    if (kList.size() > kMaxChainExpansion)
        return;
    kList.push_back(iSrcID);
    for (const ChainStep& kStep : pkChain->m_kChainSteps)
    {
        // A nested call may have filled the list, so the limit is tested again for each step. The
        // list can reach kMaxChainExpansion + 1 entries but no more, and that one extra entry is
        // how AddChainStep sees that a chain is too long.
        if (kList.size() > kMaxChainExpansion)
            return;
        const int32_t iPrevious = kList.back();
        const Transition* pkLeg = GetTransition(iPrevious, kStep.m_iSequenceID);
        // When the leg to the next step is itself a chain, its own steps are put in by a nested
        // call, which also adds the step as its target.
        if (pkLeg && GetTransitionType(pkLeg) == Chain)
            ExpandInto(iPrevious, kStep.m_iSequenceID, pkLeg, kList);
        else
            kList.push_back(kStep.m_iSequenceID);
    }
    if (kList.size() <= kMaxChainExpansion)
        kList.push_back(iDesID);
}

// ---- editing -----------------------------------------------------------------------------

KFMTool::KFMResult KFMTool::AddSequence(int32_t iSequenceID, const char* pcName,
                                        const char* pcFilename, int32_t iAnimIndex)
{
    Sequence* pkOld = nullptr;
    // An old sequence with this ID is destroyed with its own transitions, while transitions from
    // others to this ID stay. The name and file arguments must not point into the old sequence,
    // since they are copied after it is gone.
    if (m_kSequences.GetAt(iSequenceID, pkOld))
    {
        m_kSequences.RemoveAt(iSequenceID);
        DestroySequence(pkOld);
    }
    Sequence* pkSequence = new Sequence;
    pkSequence->m_iSequenceID = iSequenceID;
    pkSequence->m_pcName = NiCopyText(pcName);
    pkSequence->m_pcFilename = NiCopyText(pcFilename);
    pkSequence->m_iAnimIndex = iAnimIndex;
    m_kSequences.SetAt(iSequenceID, pkSequence);
    return Success;
}

KFMTool::KFMResult KFMTool::SetSequenceInfo(int32_t iSequenceID, const char* pcName,
                                            const char* pcFilename, int32_t iAnimIndex)
{
    Sequence* pkSequence = GetSequence(iSequenceID);
    if (!pkSequence)
        return SequenceNotFound;
    // Unlike AddSequence this changes the sequence in place, so its transitions and pointers to it
    // survive.
    pkSequence->m_pcName = NiCopyText(pcName);
    pkSequence->m_pcFilename = NiCopyText(pcFilename);
    pkSequence->m_iAnimIndex = iAnimIndex;
    return Success;
}

// Moves a sequence to another ID and rewrites the references to the old one: transition targets,
// chain steps, group members and their synchronize IDs. The IDs are plain numbers, so a place left
// out here would point to nothing.
KFMTool::KFMResult KFMTool::ChangeSequenceID(int32_t iOldID, int32_t iNewID)
{
    Sequence* pkSequence = GetSequence(iOldID);
    if (!pkSequence)
        return SequenceNotFound;
    if (iOldID == iNewID)
        return Success;
    // A sequence that already has the new code gives way.
    Sequence* pkDisplaced = nullptr;
    // The displaced sequence goes before the moved one takes its key, or the table would lose its
    // only pointer to it.
    if (m_kSequences.GetAt(iNewID, pkDisplaced))
    {
        m_kSequences.RemoveAt(iNewID);
        DestroySequence(pkDisplaced);
    }
    m_kSequences.RemoveAt(iOldID);
    pkSequence->m_iSequenceID = iNewID;
    m_kSequences.SetAt(iNewID, pkSequence);

    // The moved sequence is already back in the table, so a transition to itself is also
    // rewritten.
    NiTMapIterator pos = m_kSequences.GetFirstPos();
    while (pos)
    {
        int32_t iCode = 0;
        Sequence* pkOther = nullptr;
        m_kSequences.GetNext(pos, iCode, pkOther);
        Transition* pkTransition = nullptr;
        if (pkOther->m_kTransitions.GetAt(iOldID, pkTransition))
        {
            pkOther->m_kTransitions.RemoveAt(iOldID);
            Transition* pkReplaced = nullptr;
            // With 3 renamed to 7, a transition from 1 to 3 becomes one from 1 to 7, and an
            // earlier one from 1 to 7 is freed to make room.
            if (pkOther->m_kTransitions.GetAt(iNewID, pkReplaced))
                FreeTransition(pkReplaced);
            pkOther->m_kTransitions.SetAt(iNewID, pkTransition);
        }
        // This walk starts after the entry has moved, so its position is not upset by the removal
        // above.
        NiTMapIterator tpos = pkOther->m_kTransitions.GetFirstPos();
        while (tpos)
        {
            int32_t iDest = 0;
            Transition* pkEach = nullptr;
            pkOther->m_kTransitions.GetNext(tpos, iDest, pkEach);
            for (ChainStep& kStep : pkEach->m_kChainSteps)
                if (kStep.m_iSequenceID == iOldID)
                    kStep.m_iSequenceID = iNewID;
        }
    }
    pos = m_kLayerGroups.GetFirstPos();
    while (pos)
    {
        int32_t iGroup = 0;
        LayerGroup* pkGroup = nullptr;
        m_kLayerGroups.GetNext(pos, iGroup, pkGroup);
        for (LayerGroupMember& kMember : pkGroup->m_kMembers)
        {
            if (kMember.m_iSequenceID == iOldID)
                kMember.m_iSequenceID = iNewID;
            if (kMember.m_iSynchronizeSequenceID == iOldID)
                kMember.m_iSynchronizeSequenceID = iNewID;
        }
    }
    return Success;
}

// Removes a sequence, then the transitions of other sequences that lead to it or pass through it
// as a chain step, and then its group membership. Its own transitions go with it.
KFMTool::KFMResult KFMTool::RemoveSequence(int32_t iSequenceID)
{
    Sequence* pkSequence = GetSequence(iSequenceID);
    if (!pkSequence)
        return SequenceNotFound;
    m_kSequences.RemoveAt(iSequenceID);
    DestroySequence(pkSequence);

    NiTMapIterator pos = m_kSequences.GetFirstPos();
    while (pos)
    {
        int32_t iCode = 0;
        Sequence* pkOther = nullptr;
        m_kSequences.GetNext(pos, iCode, pkOther);
        // Targets are collected first and removed after the walk, because taking entries out of
        // the table would upset the position in it.
        std::vector<int32_t> kDoomed;
        NiTMapIterator tpos = pkOther->m_kTransitions.GetFirstPos();
        while (tpos)
        {
            int32_t iDest = 0;
            Transition* pkEach = nullptr;
            pkOther->m_kTransitions.GetNext(tpos, iDest, pkEach);
            // A chain with one step missing would take another route, so the whole transition is
            // dropped and not just the step.
            bool bRemove = iDest == iSequenceID;
            if (!bRemove && GetTransitionType(pkEach) == Chain)
                for (const ChainStep& kStep : pkEach->m_kChainSteps)
                    bRemove = bRemove || kStep.m_iSequenceID == iSequenceID;
            if (bRemove)
                kDoomed.push_back(iDest);
        }
        for (int32_t iDest : kDoomed)
            RemoveTransition(iCode, iDest);
    }
    pos = m_kLayerGroups.GetFirstPos();
    while (pos)
    {
        int32_t iGroup = 0;
        LayerGroup* pkGroup = nullptr;
        m_kLayerGroups.GetNext(pos, iGroup, pkGroup);
        RemoveLayerGroupMember(iGroup, iSequenceID);
    }
    return Success;
}

// Adds or replaces the transition between two sequences. Only the source must exist, which loading
// relies on, as a target may come later in the file. For the default types the duration is
// ignored.
KFMTool::KFMResult KFMTool::AddTransition(int32_t iSrcID, int32_t iDesID, int32_t iType,
                                          float fDuration)
{
    Sequence* pkSequence = GetSequence(iSrcID);
    if (!pkSequence)
        return SequenceNotFound;
    Transition* pkOld = nullptr;
    if (pkSequence->m_kTransitions.GetAt(iDesID, pkOld))
        FreeTransition(pkOld);
    // A default type stores the shared object itself, so nothing is allocated and FreeTransition
    // must later leave it alone.
    Transition* pkNew = iType == DefaultA   ? m_pkDefaultA
                        : iType == DefaultB ? m_pkDefaultB
                                            : new Transition(iType, fDuration);
    pkSequence->m_kTransitions.SetAt(iDesID, pkNew);
    return Success;
}

// Changes type and duration of an existing transition. Between ordinary types this happens in
// place and keeps pairs and steps; a change to or from a default swaps the object, so an earlier
// pointer from GetTransition may no longer be the stored one.
KFMTool::KFMResult KFMTool::SetTransition(int32_t iSrcID, int32_t iDesID, int32_t iType,
                                          float fDuration)
{
    Sequence* pkSequence = GetSequence(iSrcID);
    if (!pkSequence)
        return SequenceNotFound;
    Transition* pkTransition = nullptr;
    if (!pkSequence->m_kTransitions.GetAt(iDesID, pkTransition))
        return TransitionNotFound;
    const int32_t iOldType = GetTransitionType(pkTransition);
    if (iOldType != iType)
    {
        if (iType == DefaultA || iType == DefaultB)
        {
            FreeTransition(pkTransition);
            pkTransition = iType == DefaultA ? m_pkDefaultA : m_pkDefaultB;
            pkSequence->m_kTransitions.SetAt(iDesID, pkTransition);
        }
        else if (iOldType == DefaultA || iOldType == DefaultB)
        {
            // The shared default must not be edited for one entry, so this entry gets an object of
            // its own.
            pkTransition = new Transition(iType, pkTransition->m_fDuration);
            pkSequence->m_kTransitions.SetAt(iDesID, pkTransition);
        }
        else
        {
            pkTransition->m_iType = iType;
        }
    }
    // Writing a duration into a default would change all entries that share it.
    if (iType != DefaultA && iType != DefaultB)
        pkTransition->m_fDuration = fDuration;
    return Success;
}

KFMTool::KFMResult KFMTool::RemoveTransition(int32_t iSrcID, int32_t iDesID)
{
    Sequence* pkSequence = GetSequence(iSrcID);
    if (!pkSequence)
        return SequenceNotFound;
    Transition* pkTransition = nullptr;
    if (!pkSequence->m_kTransitions.GetAt(iDesID, pkTransition))
        return TransitionNotFound;
    // The entry leaves the table before the object is freed, so the table never holds a dangling
    // pointer.
    pkSequence->m_kTransitions.RemoveAt(iDesID);
    FreeTransition(pkTransition);
    return Success;
}

KFMTool::KFMResult KFMTool::AddBlendPair(int32_t iSrcID, int32_t iDesID, const char* pcStartKey,
                                         const char* pcTargetKey)
{
    if (!GetSequence(iSrcID))
        return SequenceNotFound;
    Transition* pkTransition = GetTransition(iSrcID, iDesID);
    if (!pkTransition)
        return TransitionNotFound;
    // The test is on the plain type, so pairs belong to Blend transitions here. One of the two
    // keys may be null, but not both.
    if (pkTransition->m_iType != Blend)
        return WrongTransitionType;
    if (!pcStartKey && !pcTargetKey)
        return NullTextKeys;
    pkTransition->m_kBlendPairs.push_back(std::make_unique<BlendPair>(pcStartKey, pcTargetKey));
    return Success;
}

KFMTool::KFMResult KFMTool::RemoveBlendPair(int32_t iSrcID, int32_t iDesID, const char* pcStartKey,
                                            const char* pcTargetKey)
{
    if (!GetSequence(iSrcID))
        return SequenceNotFound;
    Transition* pkTransition = GetTransition(iSrcID, iDesID);
    if (!pkTransition)
        return TransitionNotFound;
    if (!pcStartKey && !pcTargetKey)
        return NullTextKeys;
    auto& kPairs = pkTransition->m_kBlendPairs;
    for (size_t i = 0; i < kPairs.size(); ++i)
    {
        if (NiTextEqual(kPairs[i]->GetStartKey(), pcStartKey) &&
            NiTextEqual(kPairs[i]->GetTargetKey(), pcTargetKey))
        {
            // The last pair fills the gap, so the order of the pairs is not kept. If the match is
            // the last one, it is moved onto itself and then dropped.
            kPairs[i] = std::move(kPairs.back());
            kPairs.pop_back();
            return Success;
        }
    }
    return BlendPairNotFound;
}

KFMTool::KFMResult KFMTool::RemoveAllBlendPairs(int32_t iSrcID, int32_t iDesID)
{
    if (!GetSequence(iSrcID))
        return SequenceNotFound;
    Transition* pkTransition = GetTransition(iSrcID, iDesID);
    if (!pkTransition)
        return TransitionNotFound;
    pkTransition->m_kBlendPairs.clear();
    return Success;
}

// Adds a step at the end of a chain. The result tells an unknown source, a missing transition, a
// wrong type and a chain that has grown too long apart.
KFMTool::KFMResult KFMTool::AddChainStep(int32_t iSrcID, int32_t iDesID, int32_t iSequenceID,
                                         float fDuration)
{
    if (!GetSequence(iSrcID))
        return SequenceNotFound;
    Transition* pkTransition = GetTransition(iSrcID, iDesID);
    if (!pkTransition)
        return TransitionNotFound;
    if (pkTransition->m_iType != Chain)
        return WrongTransitionType;
    pkTransition->m_kChainSteps.push_back(ChainStep{iSequenceID, fDuration});
    // The step is added first so that the expansion counts it together with nested chains, and it
    // is taken back if the limit is passed. A step that makes the chain run in a circle also ends
    // here, as its expansion fills the list.
    if (ExpandChain(iSrcID, iDesID, pkTransition).size() > kMaxChainExpansion)
    {
        pkTransition->m_kChainSteps.pop_back();
        return ChainTooLong;
    }
    return Success;
}

KFMTool::KFMResult KFMTool::RemoveChainStep(int32_t iSrcID, int32_t iDesID, int32_t iSequenceID)
{
    if (!GetSequence(iSrcID))
        return SequenceNotFound;
    Transition* pkTransition = GetTransition(iSrcID, iDesID);
    if (!pkTransition)
        return TransitionNotFound;
    auto& kSteps = pkTransition->m_kChainSteps;
    for (auto it = kSteps.begin(); it != kSteps.end(); ++it)
    {
        if (it->m_iSequenceID == iSequenceID)
        {
            // Erased in place and not swapped with the last, because the order of the steps is the
            // route of the chain. Only the first match goes, and the return follows at once since
            // the iterator is no longer valid.
            kSteps.erase(it);
            return Success;
        }
    }
    return ChainStepNotFound;
}

KFMTool::KFMResult KFMTool::RemoveAllChainSteps(int32_t iSrcID, int32_t iDesID)
{
    if (!GetSequence(iSrcID))
        return SequenceNotFound;
    Transition* pkTransition = GetTransition(iSrcID, iDesID);
    if (!pkTransition)
        return TransitionNotFound;
    // The type stays Chain, so new steps can be added right away.
    pkTransition->m_kChainSteps.clear();
    return Success;
}

KFMTool::KFMResult KFMTool::AddLayerGroup(int32_t iGroupID, const char* pcName)
{
    LayerGroup* pkOld = nullptr;
    // An old group with this ID is dropped with its members. As in AddSequence, the name is copied
    // after that and must not belong to the old group.
    if (m_kLayerGroups.GetAt(iGroupID, pkOld))
    {
        m_kLayerGroups.RemoveAt(iGroupID);
        delete pkOld;
    }
    LayerGroup* pkGroup = new LayerGroup;
    pkGroup->m_iGroupID = iGroupID;
    pkGroup->m_pcName = NiCopyText(pcName);
    m_kLayerGroups.SetAt(iGroupID, pkGroup);
    return Success;
}

KFMTool::KFMResult KFMTool::RemoveLayerGroup(int32_t iGroupID)
{
    LayerGroup* pkGroup = GetLayerGroup(iGroupID);
    if (!pkGroup)
        return LayerGroupNotFound;
    m_kLayerGroups.RemoveAt(iGroupID);
    delete pkGroup;
    return Success;
}

// Works like ChangeSequenceID, with a group at the new ID giving way, but no other entry refers to
// a group by ID, so moving the key and the stored ID is enough.
KFMTool::KFMResult KFMTool::ChangeLayerGroupID(int32_t iOldID, int32_t iNewID)
{
    LayerGroup* pkGroup = GetLayerGroup(iOldID);
    if (!pkGroup)
        return LayerGroupNotFound;
    if (iOldID == iNewID)
        return Success;
    LayerGroup* pkDisplaced = nullptr;
    if (m_kLayerGroups.GetAt(iNewID, pkDisplaced))
    {
        m_kLayerGroups.RemoveAt(iNewID);
        delete pkDisplaced;
    }
    m_kLayerGroups.RemoveAt(iOldID);
    pkGroup->m_iGroupID = iNewID;
    m_kLayerGroups.SetAt(iNewID, pkGroup);
    return Success;
}

KFMTool::KFMResult KFMTool::AddLayerGroupMember(int32_t iGroupID, int32_t iSequenceID,
                                                int32_t iPriority, float fWeight, float fEaseInTime,
                                                float fEaseOutTime, int32_t iSynchronizeSequenceID)
{
    LayerGroup* pkGroup = GetLayerGroup(iGroupID);
    if (!pkGroup)
        return LayerGroupNotFound;
    // Neither the sequence nor a repeated entry is looked up, so a group may name a sequence that
    // is added later.
    pkGroup->m_kMembers.push_back(LayerGroupMember{iSequenceID, iPriority, fWeight, fEaseInTime,
                                                   fEaseOutTime, iSynchronizeSequenceID});
    return Success;
}

// Takes out the first member with this sequence. A group without such a member is still a success,
// which suits RemoveSequence, as it calls this for each group.
KFMTool::KFMResult KFMTool::RemoveLayerGroupMember(int32_t iGroupID, int32_t iSequenceID)
{
    LayerGroup* pkGroup = GetLayerGroup(iGroupID);
    if (!pkGroup)
        return LayerGroupNotFound;
    auto& kMembers = pkGroup->m_kMembers;
    for (size_t i = 0; i < kMembers.size(); ++i)
    {
        if (kMembers[i].m_iSequenceID == iSequenceID)
        {
            // The last member fills the gap, so the order of members is not kept; priorities are
            // stored in the members and are not affected.
            kMembers[i] = kMembers.back();
            kMembers.pop_back();
            break;
        }
    }
    return Success;
}

KFMTool::KFMResult KFMTool::RemoveAllLayerGroupMembers(int32_t iGroupID)
{
    LayerGroup* pkGroup = GetLayerGroup(iGroupID);
    if (!pkGroup)
        return LayerGroupNotFound;
    pkGroup->m_kMembers.clear();
    return Success;
}
