/*
 * Checks the packing of save texts at three levels: a buffer packed in one call, a text fed in
 * pieces, and XML documents saved to and loaded from files. A packed block is a 14-byte header and
 * then a raw LZMA1 stream. The header holds a converter flag, a properties byte, four bytes of
 * dictionary size and eight of text size, both low byte first; in a file the four characters
 * "COMP" come before it. The one-call block is the yardstick that the pieces and the saved files
 * must match byte for byte. Some tests call liblzma directly, so that a mistake shared by packing
 * and unpacking can't hide.
 */
#include "game/data/LzmaBuffer.h"

#include "game/data/XmlDocument.h"
#include "game/data/tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <lzma.h>

#include <string>
#include <vector>

using datatest::ReadBytes;
using datatest::WriteBytes;

namespace
{
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string SampleText()
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += " <item" + std::to_string(i) + ".l>" + std::to_string(i * 37) + "</item" +
                std::to_string(i) + ".l>\n";
    // The x86 converter rewrites the four bytes behind E8 or E9 only if the last of them is 00 or
    // FF, hence the FF at the end of both runs. The rows above hold plain ASCII, so without this
    // line the converter would change nothing and the unfiltered decode would equal the text.
    text += "call \xE8\x10\x20\x30\xFF jump \xE9\x01\x02\x03\xFF end\n"; // branch-like bytes
    return text;
}

// Decodes the stream of a packed block with liblzma directly: with or without the x86
// converter, and with an end marker allowed or not.
bool RawDecode(const std::vector<uint8_t>& block, bool x86, bool allowEndMarker,
               std::vector<uint8_t>& out, size_t& consumed)
{
    lzma_options_lzma options{};
    // These must agree with the properties byte of the block, which packs them as (pb * 5 + lp) *
    // 9 + lc: (2 * 5 + 0) * 9 + 3 = 93.
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    options.dict_size = 4096;
    options.ext_flags = allowEndMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    uint64_t size = 0;
    // Goes from the highest byte down to the lowest: bytes 5, 1, 0, ... give 1 * 256 + 5 = 261.
    for (int i = 7; i >= 0; --i)
        size = (size << 8) | block[6 + i];
    lzma_set_ext_size(options, size);
    lzma_filter filters[3];
    size_t n = 0;
    // liblzma lists filters in encoding order and undoes them from the back, and LZMA has to be
    // the last one. The converter therefore goes in front of it.
    if (x86)
        filters[n++] = {LZMA_FILTER_X86, nullptr};
    filters[n++] = {LZMA_FILTER_LZMA1EXT, &options};
    filters[n] = {LZMA_VLI_UNKNOWN, nullptr};
    // The header's size decides how much is allocated, so pass only blocks with a complete header
    // and a true size.
    out.assign(size, 0);
    size_t inPos = 0, outPos = 0;
    const lzma_ret result = lzma_raw_buffer_decode(filters, nullptr, block.data() + 14, &inPos,
                                                   block.size() - 14, out.data(), &outPos, size);
    // liblzma moves the input position only when decoding succeeds, so consumed is 0 after a
    // failure.
    consumed = inPos;
    return result == LZMA_OK && outPos == size;
}
} // namespace

TEST(LzmaBuffer, PacksWithTheFixedHeaderAndUnpacksAgain)
{
    const std::vector<uint8_t> text = Bytes(SampleText());
    LzmaBuffer packed;
    ASSERT_TRUE(packed.Compress(text.data(), text.size()));
    std::vector<uint8_t> block(packed.GetBuffer(), packed.GetBuffer() + packed.GetSize());
    // Guards the reads of the header below, which index the block up to byte 13.
    ASSERT_GT(block.size(), 14u);
    EXPECT_LT(block.size(), text.size());
    const std::vector<uint8_t> header = {1, 93, 0, 16, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 6), header);
    uint64_t size = 0;
    for (int i = 7; i >= 0; --i)
        size = (size << 8) | block[6 + i];
    EXPECT_EQ(size, text.size());

    // The stream has no end marker: a strict decoder reads exactly all of it. It went through
    // the x86 converter: without undoing it, the bytes behind the call and jump differ.
    std::vector<uint8_t> strict, unfiltered;
    size_t consumed = 0;
    ASSERT_TRUE(RawDecode(block, true, false, strict, consumed));
    EXPECT_EQ(strict, text);
    EXPECT_EQ(consumed, block.size() - 14);
    // Decoding still succeeds here, because the converter replaces bytes in place and never
    // changes the length; only the contents differ.
    ASSERT_TRUE(RawDecode(block, false, false, unfiltered, consumed));
    EXPECT_NE(unfiltered, text);

    LzmaBuffer unpacked;
    ASSERT_TRUE(unpacked.Decompress(block.data(), block.size()));
    EXPECT_EQ(std::vector<uint8_t>(unpacked.GetBuffer(), unpacked.GetBuffer() + unpacked.GetSize()),
              text);
}

TEST(LzmaBuffer, UnpacksATextFarLargerThanItsBlock)
{
    // 3 MiB of a short repeated line packs into a few hundred bytes: a text of some megabytes,
    // not a whole number of large pages, unpacked in one go from a small block.
    std::vector<uint8_t> text;
    // Each row has 19 bytes, so the loop stops at 165565 rows or 3145735 bytes, 7 more than 3 MiB.
    for (uint32_t line = 0; text.size() < (3u << 20) + 5; ++line)
    {
        const std::string row = "<cell.l>" + std::to_string(line % 7) + "</cell.l>\n";
        text.insert(text.end(), row.begin(), row.end());
    }
    LzmaBuffer packed;
    ASSERT_TRUE(packed.Compress(text.data(), text.size()));
    // Keeps the test meaningful: the block may have at most 49152 bytes, since 49152 * 64 =
    // 3145728 is still below the text's size.
    ASSERT_LT(packed.GetSize() * 64, text.size());
    LzmaBuffer unpacked;
    ASSERT_TRUE(unpacked.Decompress(packed.GetBuffer(), packed.GetSize()));
    // The form of std::equal with both ends compares the lengths too, so a text that is too short
    // or too long fails.
    EXPECT_TRUE(std::equal(text.begin(), text.end(), unpacked.GetBuffer(),
                           unpacked.GetBuffer() + unpacked.GetSize()));
}

TEST(LzmaBuffer, UnpacksABlockWrittenWithoutTheConverter)
{
    const std::vector<uint8_t> text = Bytes(SampleText());
    lzma_options_lzma options;
    // Preset 6 brings lc 3, lp 0 and pb 2, which match properties byte 93 below. Its dictionary is
    // larger, so the next line lowers it to the 4096 the header states (byte 3 = 16, and 16 * 256
    // = 4096).
    lzma_lzma_preset(&options, 6);
    options.dict_size = 4096;
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM; // with an end marker, which is read as well
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The vector starts zeroed, which supplies header bytes 2, 4 and 5. Twice the text's size
    // leaves the encoder ample room.
    std::vector<uint8_t> block(14 + text.size() * 2);
    block[0] = 0;
    block[1] = 93;
    block[3] = 16;
    // Widened to 64 bits first, because a shift by up to 56 would be undefined on a 32-bit size_t.
    for (int i = 0; i < 8; ++i)
        block[6 + i] = static_cast<uint8_t>(uint64_t(text.size()) >> (8 * i));
    size_t written = 0;
    ASSERT_EQ(lzma_raw_buffer_encode(filters, nullptr, text.data(), text.size(), block.data() + 14,
                                     &written, block.size() - 14),
              LZMA_OK);
    // Cuts off the unused room, so that the block ends where the stream ends.
    block.resize(14 + written);
    LzmaBuffer unpacked;
    ASSERT_TRUE(unpacked.Decompress(block.data(), block.size()));
    EXPECT_EQ(std::vector<uint8_t>(unpacked.GetBuffer(), unpacked.GetBuffer() + unpacked.GetSize()),
              text);
}

TEST(LzmaBuffer, RefusesEmptyAndIncompressibleTexts)
{
    LzmaBuffer packed;
    EXPECT_FALSE(packed.Compress(nullptr, 0));
    const std::vector<uint8_t> tiny = Bytes("abc");
    EXPECT_FALSE(packed.Compress(tiny.data(), tiny.size())); // capacity 3 < header
    std::vector<uint8_t> noise(100); // packs to more than 105 bytes
    // A fixed seed gives the same noise on every run. The state wraps at 32 bits; the first step
    // gives 2745024, whose upper half is byte 41.
    uint32_t state = 1;
    for (auto& b : noise)
        b = static_cast<uint8_t>((state = state * 214013 + 2531011) >> 16);
    EXPECT_FALSE(packed.Compress(noise.data(), noise.size()));
    EXPECT_EQ(packed.GetSize(), 0u);
}

// Packing in pieces gives the one-call block byte for byte, however the text is cut, and fails
// where the one-call packing fails.
TEST(LzmaPipe, MakesTheOneCallBlockWhateverThePieces)
{
    std::string text;
    // Each copy loses between 0 and 49 characters at its front, so the text is not one block
    // repeated at a constant distance.
    for (int i = 0; text.size() < 300000; ++i)
        text += SampleText().substr(static_cast<size_t>(i % 50));
    LzmaBuffer oneCall;
    ASSERT_TRUE(oneCall.Compress(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    const std::vector<uint8_t> expected(oneCall.GetBuffer(), oneCall.GetBuffer() + oneCall.GetSize());

    // The first size exceeds the whole text, which then goes in with a single Add; the odd sizes
    // 4093 and 61 cut at places unrelated to any power of two.
    for (const size_t piece : {size_t(1) << 20, size_t(65536), size_t(4093), size_t(61)})
    {
        LzmaPipe pipe;
        for (size_t at = 0; at < text.size(); at += piece)
        {
            // substr shortens the last piece to what is left. Add empties the string it is given,
            // so each piece is a copy of its own.
            std::string part = text.substr(at, piece);
            pipe.Add(part);
            EXPECT_TRUE(part.empty());
        }
        ASSERT_TRUE(pipe.Finish()) << piece;
        EXPECT_TRUE(std::vector<uint8_t>(pipe.GetBuffer(), pipe.GetBuffer() + pipe.GetSize()) ==
                    expected)
            << piece;
    }

    std::string noise(100, '\0'); // packs to more than 105 bytes
    uint32_t state = 1;
    for (char& b : noise)
        b = static_cast<char>((state = state * 214013 + 2531011) >> 16);
    for (const std::string& refused : {std::string(), std::string("abc"), noise})
    {
        LzmaPipe pipe;
        std::string part = refused;
        pipe.Add(part);
        // Add reports nothing; a text that can't be packed is refused only here.
        EXPECT_FALSE(pipe.Finish()) << refused.size();
        EXPECT_EQ(pipe.GetSize(), 0u);
    }
}

TEST(LzmaBuffer, RefusesDamagedBlocks)
{
    const std::vector<uint8_t> text = Bytes(SampleText());
    LzmaBuffer packed;
    ASSERT_TRUE(packed.Compress(text.data(), text.size()));
    const std::vector<uint8_t> good(packed.GetBuffer(), packed.GetBuffer() + packed.GetSize());

    struct Damage
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // Each entry breaks one thing in a valid block. Byte 10 is the fifth size byte, so setting it
    // adds 4 GiB. Properties end at (4 * 5 + 4) * 9 + 8 = 224, which makes 225 the first invalid
    // value. An LZMA stream starts with a zero byte, so 0xFF at offset 14 is wrong at once.
    const std::vector<Damage> damages = {
        {"short header", [](auto& b) { b.resize(13); }},
        {"header only", [](auto& b) { b.resize(14); }},
        {"high size bytes", [](auto& b) { b[10] = 1; }},
        {"filter flag 2", [](auto& b) { b[0] = 2; }},
        {"properties 225", [](auto& b) { b[1] = 225; }},
        {"size one larger", [](auto& b) { b[6] = static_cast<uint8_t>(b[6] + 1); }},
        {"size one smaller", [](auto& b) { b[6] = static_cast<uint8_t>(b[6] - 1); }},
        {"size beyond memory", [](auto& b) { b[6] = b[7] = b[8] = b[9] = 0xFF; }},
        {"size beyond the largest document",
         [](auto& b) {
             // One past the limit. Only the lower four size bytes are written; the upper four are
             // already zero in the good block.
             const uint64_t size = LzmaBuffer::MaxUnpackedSize + 1;
             for (int i = 0; i < 4; ++i)
                 b[6 + i] = static_cast<uint8_t>(size >> (8 * i));
         }},
        {"size of the largest document, stream far shorter",
         [](auto& b) {
             // Exactly the limit, so the size itself is acceptable and the refusal has to come
             // from the stream ending early.
             const uint64_t size = LzmaBuffer::MaxUnpackedSize;
             for (int i = 0; i < 4; ++i)
                 b[6 + i] = static_cast<uint8_t>(size >> (8 * i));
         }},
        {"dictionary of 4 GiB", [](auto& b) { b[2] = b[3] = b[4] = b[5] = 0xFF; }},
        {"dictionary beyond its limit",
         [](auto& b) {
             const uint32_t size = LzmaBuffer::MaxDictionarySize + 1;
             for (int i = 0; i < 4; ++i)
                 b[2 + i] = static_cast<uint8_t>(size >> (8 * i));
         }},
        {"stream cut", [](auto& b) { b.resize(b.size() / 2); }},
        {"stream garbled",
         [](auto& b) {
             // Starts behind the header and the first six stream bytes. XOR with a nonzero value
             // changes every byte it touches.
             for (size_t i = 20; i < b.size(); i += 7)
                 b[i] ^= 0x5A;
         }},
        {"first stream byte", [](auto& b) { b[14] = 0xFF; }},
    };
    for (const Damage& damage : damages)
    {
        // A fresh copy for each entry, so that damages don't add up.
        std::vector<uint8_t> block = good;
        damage.apply(block);
        LzmaBuffer unpacked;
        EXPECT_FALSE(unpacked.Decompress(block.data(), block.size())) << damage.what;
        EXPECT_EQ(unpacked.GetSize(), 0u) << damage.what;
    }
}

TEST(CompressedXml, SavesCompAndLoadsBothForms)
{
    datatest::ResetLogs();
    XmlDocument document;
    XmlNode* game = document.AddChild("game");
    for (int i = 0; i < 50; ++i)
        document.AddValue("item" + std::to_string(i), int32_t(i * 3), game);
    document.AddValue("name", std::string("zoo"), game);
    document.SetCompression(true);
    ASSERT_TRUE(document.SaveXMLFile(u"packed.sav"));
    const std::string file = ReadBytes("packed.sav");
    // 4 characters of "COMP" and 14 header bytes make 18, so a longer file has at least one stream
    // byte.
    ASSERT_GT(file.size(), 18u);
    // The length is given because the literal contains zero bytes, at the first of which a plain C
    // string would end.
    EXPECT_EQ(file.substr(0, 10), std::string("COMP\x01\x5D\x00\x10\x00\x00", 10));

    document.SetCompression(false);
    ASSERT_TRUE(document.SaveXMLFile(u"plain.sav"));
    const std::string plain = ReadBytes("plain.sav");
    EXPECT_LT(file.size(), plain.size());
    uint64_t size = 0;
    // The size field sits at 4 + 6 = 10 in a file. Without the cast, a signed char of 0x80 or more
    // would spread ones into the higher bytes.
    for (int i = 7; i >= 0; --i)
        size = (size << 8) | static_cast<uint8_t>(file[10 + i]);
    EXPECT_EQ(size, plain.size());

    for (const char16_t* path : {u"packed.sav", u"plain.sav"})
    {
        XmlDocument loaded; // reads either form whatever its switch says
        ASSERT_TRUE(loaded.LoadXMLFile(path));
        ASSERT_TRUE(loaded.SaveXMLFile(u"again.sav"));
        // Equal to the plain file in both rounds, so loading a packed file does not turn
        // compression on for the next save.
        EXPECT_EQ(ReadBytes("again.sav"), plain);
    }
}

namespace
{
// A document of every value type and form, nested, whose text (about 0.7 MB) spans many of
// the pieces in which a save is written and packed.
void FillLargeDocument(XmlDocument& document)
{
    // Everything here follows from i and k alone. The digests recorded in
    // LargeDocumentsKeepTheirBytes depend on every name, value and their order, so any change here
    // needs new ones.
    for (int i = 0; i < 600; ++i)
    {
        XmlNode* object = document.AddChild("object" + std::to_string(i));
        document.AddValue("id", uint32_t(1000 + i), object);
        document.AddValue("name", std::string(i % 2 ? "lion" : "Visitor"), object);
        document.AddValue("label", std::u16string(u"L\u00f6we ") + char16_t(u'a' + i % 26), object);
        document.AddValue("x", float(i) * 0.37f - 11.0f, object);
        document.AddValue("d", double(i) / 7.0, object);
        document.AddValue("s", int16_t(-i), object);
        document.AddValue("c", char(i % 100 - 50), object);
        document.AddValue("b", i % 3 == 0, object);
        document.AddValue("us", uint16_t(i * 11), object);
        document.AddValue("uc", uint8_t(i), object);
        document.AddValue("i", XmlInt(-i * 1000), object);
        document.AddValue("ui", XmlUInt(i * 4000000u), object);
        document.AddValue("ll", int64_t(int64_t(-i) * 10000000000), object);
        document.AddValue("ull", uint64_t(uint64_t(i) * 30000000000u), object);
        XmlNode* list = document.AddChild("list", object);
        document.AddValue("size", int32_t(i % 5), list);
        // Refers to the vector inside the document, so the values pushed below land in the node
        // directly. Multiples of 0.25 are exact in a float.
        std::vector<float>& heights = *document.AddVector<float>("heights", object)->GetVector<float>();
        for (int k = 0; k < 60; ++k)
            heights.push_back(float((i * 31 + k * 7) % 97) * 0.25f);
        std::vector<bool>& flags = *document.AddVector<bool>("flags", object)->GetVector<bool>();
        for (int k = 0; k < 40; ++k)
            flags.push_back((i + k) % 3 == 0);
        std::vector<uint8_t>& path = *document.AddVector<uint8_t>("btag", list)->GetVector<uint8_t>();
        // Wraps at 256: k = 89 with i = 599 gives 1756, stored as 220.
        for (int k = 0; k < 90; ++k)
            path.push_back(uint8_t(k * 13 + i));
    }
}

uint64_t Fnv1a(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    // XOR comes before the multiplication, which wraps at 64 bits. The cast keeps a negative char
    // from flipping the upper bits.
    for (const char c : bytes)
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    return hash;
}
} // namespace

// The files of a large document, plain and packed, are the bytes the one-call writer and
// packer gave (their digests recorded from it), and the packed file is exactly "COMP" and the
// one-call packing of the plain text.
TEST(CompressedXml, LargeDocumentsKeepTheirBytes)
{
    datatest::ResetLogs();
    XmlDocument document;
    FillLargeDocument(document);
    document.SetCompression(false);
    ASSERT_TRUE(document.SaveXMLFile(u"large.xml"));
    const std::string plain = ReadBytes("large.xml");
    document.SetCompression(true);
    ASSERT_TRUE(document.SaveXMLFile(u"large.sav"));
    const std::string packed = ReadBytes("large.sav");

    // The plain text is checked before the packed one: if only the packed checks fail, the packing
    // changed; if both do, look at the writer first.
    EXPECT_EQ(plain.size(), 725208u);
    EXPECT_EQ(Fnv1a(plain), 6950649539480319422u);
    EXPECT_EQ(packed.size(), 52853u);
    EXPECT_EQ(Fnv1a(packed), 428472978196553323u);

    LzmaBuffer oneCall;
    ASSERT_TRUE(oneCall.Compress(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()));
    EXPECT_TRUE(packed ==
                "COMP" + std::string(reinterpret_cast<const char*>(oneCall.GetBuffer()),
                                     oneCall.GetSize()));
}

TEST(CompressedXml, ADamagedCompFileLeavesTheDocumentUnchanged)
{
    XmlDocument document;
    document.AddValue("game", std::string("x"));
    document.SetCompression(true);
    for (int i = 0; i < 20; ++i)
        document.AddValue("v" + std::to_string(i), int32_t(i));
    ASSERT_TRUE(document.SaveXMLFile(u"good.sav"));
    const std::string good = ReadBytes("good.sav");

    XmlDocument target;
    target.AddValue("held", true);
    // In turn: no header at all, a header one byte short (4 + 13 = 17), a stream missing its last
    // five bytes, and a text size of 0x7FFFFFFF. The last replaces file bytes 10 to 13 and keeps
    // the rest.
    for (const std::string& damaged :
         {std::string("COMP"), good.substr(0, 17), good.substr(0, good.size() - 5),
          good.substr(0, 10) + std::string("\xFF\xFF\xFF\x7F", 4) + good.substr(14)})
    {
        // Cleared in every round, so that the message found below belongs to this file and not to
        // the one before.
        datatest::ResetLogs();
        WriteBytes("bad.sav", damaged);
        EXPECT_FALSE(target.LoadXMLFile(u"bad.sav"));
        // The same target goes through all rounds, so its single entry must survive each failed
        // load. ASSERT stops before begin() is read on an empty list.
        ASSERT_EQ(target.GetRoot().GetEntries().size(), 1u);
        EXPECT_EQ(target.GetRoot().GetEntries().begin()->first, "held");
        EXPECT_NE(datatest::LogText("console.log").find("is damaged"), std::string::npos);
    }
}
