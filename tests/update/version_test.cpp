// Version comparison, checksum comparison and the progress percentage.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "update/sha256.h"
#include "update/version.h"
#include "update/worker_state.h"

namespace {

struct VersionCase {
    std::string text;
    std::vector<std::uint32_t> parsed;
    bool newer; // than "4.0.1"
};

TEST(VersionTest, ParsesPiecesAndComparesWithOwnVersion)
{
    // A piece that is not a plain number is dropped and the rest are kept: "4.0.2-beta" becomes 4,
    // 0 and is therefore older than 4.0.1. One leading plus is accepted, empty pieces vanish, and
    // 4294967296, one above the 32-bit maximum, is dropped as well. When one list begins with the
    // whole of the other, the longer is newer, as with 4.0.1.1.
    const std::vector<VersionCase> cases = {
        { "4.0.1", { 4, 0, 1 }, false }, { "4.0.2", { 4, 0, 2 }, true }, { "4.1", { 4, 1 }, true },
        { "5", { 5 }, true }, { "4.0.1.1", { 4, 0, 1, 1 }, true }, { "4.0.10", { 4, 0, 10 }, true },
        { "4.0", { 4, 0 }, false }, { "4.0.0", { 4, 0, 0 }, false }, { "04.0.1", { 4, 0, 1 }, false },
        { "3.9.9", { 3, 9, 9 }, false }, { "4.0.2-beta", { 4, 0 }, false }, { " 4.0.2", { 0, 2 }, false },
        { "+4.0.2", { 4, 0, 2 }, true }, { "++4.0.2", { 0, 2 }, false }, { "-4.0.2", { 0, 2 }, false },
        { "", {}, false }, { "abc", {}, false }, { "4..0.2", { 4, 0, 2 }, true }, { ".4.0.2.", { 4, 0, 2 }, true },
        { "4294967295.0", { 4294967295u, 0 }, true }, { "4294967296.0", { 0 }, false }, { "4.0.1 ", { 4, 0 }, false },
        { "４.0.2", { 0, 2 }, false }, // full-width digit is not an ASCII digit
    };
    for (const auto &c : cases) {
        // The cases share the same check lines, so the trace tells which text failed.
        SCOPED_TRACE("version \"" + c.text + "\"");
        EXPECT_EQ(update::parse_version(c.text), c.parsed);
        EXPECT_EQ(update::is_newer_version(c.text, "4.0.1"), c.newer);
    }
}

TEST(VersionTest, EqualVersionsAreNeverNewerEitherWay)
{
    // "" and "x" both have no usable piece, so this also covers comparing two empty lists.
    for (const char *v : { "4.0.1", "", "1", "0.0.0.0", "x" }) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(update::is_newer_version(v, v));
    }
    // An empty list is older than one with a piece, so a lone 1 beats it.
    EXPECT_TRUE(update::is_newer_version("1", ""));
    EXPECT_FALSE(update::is_newer_version("", "1"));
}

TEST(VersionTest, FirmwareIsNewerOnlyWhenStrictlyGreater)
{
    // The fields are int so that the trace prints numbers; a std::uint8_t would be streamed as a
    // character.
    struct Case {
        int offered, installed;
        bool newer;
    };
    // The values span the whole byte range, and 0 over 255 must not count as newer through
    // wraparound.
    for (const auto c : { Case { 5, 4, true }, Case { 5, 5, false }, Case { 5, 6, false }, Case { 1, 0, true },
             Case { 0, 0, false }, Case { 255, 254, true }, Case { 0, 255, false } }) {
        SCOPED_TRACE(testing::Message() << c.offered << " over " << c.installed);
        EXPECT_EQ(
            update::is_newer_firmware(static_cast<std::uint8_t>(c.offered), static_cast<std::uint8_t>(c.installed)),
            c.newer);
    }
}

TEST(ChecksumTest, DigestOfKnownInputs)
{
    struct Case {
        std::string input, hex;
    };
    // The empty input checks a digest finished without any data.
    const std::vector<Case> cases = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const auto &c : cases) {
        // Eight characters are enough to tell the cases apart and keep the million-letter input
        // out of the messages.
        SCOPED_TRACE(c.input.substr(0, 8));
        update::Sha256 whole;
        whole.update({ reinterpret_cast<const std::uint8_t *>(c.input.data()), c.input.size() });
        EXPECT_EQ(whole.finish_hex(), c.hex);
        // Fed in uneven pieces, as a download arrives.
        update::Sha256 pieces;
        // 8191 is no multiple of SHA-256's 64-byte block, so pieces end inside blocks and
        // leftovers must carry over. The million bytes make 122 full pieces and a last one of 698;
        // the empty input never enters the loop.
        for (std::size_t at = 0; at < c.input.size(); at += 8191) {
            const auto n = std::min<std::size_t>(8191, c.input.size() - at);
            pieces.update({ reinterpret_cast<const std::uint8_t *>(c.input.data()) + at, n });
        }
        EXPECT_EQ(pieces.finish_hex(), c.hex);
    }
}

TEST(ChecksumTest, MatchIgnoresLetterCaseOnly)
{
    const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = hex;
    // toupper needs a value in the unsigned char range, hence the inner cast.
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string manifest;
        bool matches;
    };
    // Spaces and prefixes are not stripped, and a digest one digit short does not match. The last
    // case has the right length and differs only in its final digit, "e" for "d".
    const std::vector<Case> cases = {
        { hex, true },
        { upper, true },
        { " " + hex, false },
        { hex + " ", false },
        { "sha256:" + hex, false },
        { hex.substr(0, 63), false },
        { "", false },
        { hex.substr(0, 63) + "e", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("\"" + c.manifest + "\"");
        EXPECT_EQ(update::checksum_matches(hex, c.manifest), c.matches);
    }
}

TEST(ProgressTest, WholePercentOfAnnouncedSize)
{
    struct Case {
        std::uint64_t received, size;
        std::int32_t percent;
    };
    // The result is rounded down: 8192 of 100000 is 8.192 and gives 8, and 99999 still gives 99,
    // so 100 appears only when everything has arrived. An announced size of 0 gives 0 instead of a
    // division by zero. Three billion times 100 does not fit in 32 bits, so the last case needs
    // wider arithmetic.
    for (const auto c : { Case { 8192, 100000, 8 }, Case { 49152, 100000, 49 }, Case { 100000, 100000, 100 },
             Case { 99999, 100000, 99 }, Case { 500, 0, 0 }, Case { 0, 0, 0 }, Case { 1, 3, 33 },
             Case { 3000000000u, 3000000000u, 100 } }) {
        SCOPED_TRACE(testing::Message() << c.received << " of " << c.size);
        EXPECT_EQ(update::progress_percent(c.received, c.size), c.percent);
    }
}

} // namespace
