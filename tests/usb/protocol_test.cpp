// Frames, register texts, the recorder clock and record decoding, byte for byte.

#include <random>

#include <gtest/gtest.h>

#include "usb/event_download.h"
#include "usb/firmware.h"
#include "usb/frames.h"

namespace {

using namespace std::chrono;
using Bytes = std::vector<std::uint8_t>;

// The frame must start with `head` and be zero after it.
void expect_frame(std::span<const std::uint8_t> frame, const Bytes &head, const std::string &what)
{
    // A frame shorter than the head ends the check, as the next line steps head.size() bytes into
    // it.
    ASSERT_GE(frame.size(), head.size()) << what;
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + static_cast<long>(head.size())), head) << what;
    // ASSERT stops at the first stray byte instead of reporting each one.
    for (std::size_t i = head.size(); i < frame.size(); ++i)
        ASSERT_EQ(frame[i], 0) << what << " byte " << i;
}

TEST(RecorderFrames, EncodeAsTheRecorderExpects)
{
    // The five zeros don't appear in the "card fill" head, because expect_frame wants zeros after
    // the head anyway; only the count byte shows them.
    const std::array<std::uint8_t, 5> zeros {};
    const std::array<std::uint8_t, 6> clock { 15, 30, 0, 1, 1, 26 };
    const std::array<std::uint8_t, 3> payload { 0xAA, 0xBB, 0xCC };
    // Addresses go highest byte first, so 0x01234560 is sent as 01 23 45 60, but the OTA size goes
    // lowest byte first: 100000 is 0x000186A0 and is sent as A0 86 01 00. The second byte of a
    // fill frame is the data length plus 2, so six clock bytes give 8 and five card bytes give 7.
    // An OTA data frame carries the plain length, 3 for three bytes.
    struct Case {
        const char *what;
        usb::Frame frame;
        Bytes head;
    } cases[] = {
        { "MAC read", usb::read_frame(0x200013, 6), { 0xFC, 0x0B, 0x00, 0x20, 0x00, 0x13, 0x06 } },
        { "register block read", usb::read_frame(0x200000, 16), { 0xFC, 0x0B, 0x00, 0x20, 0x00, 0x00, 0x10 } },
        { "event block at 0x1234560", usb::read_frame(0x01234560, 32), { 0xFC, 0x0B, 0x01, 0x23, 0x45, 0x60, 0x20 } },
        { "clock fill", usb::fill_buffer_frame(clock), { 0xFE, 0x08, 15, 30, 0, 1, 1, 26 } },
        { "card fill", usb::fill_buffer_frame(zeros), { 0xFE, 0x07 } },
        { "card save", usb::save_buffer_frame(0x20000B), { 0xFD, 0x06, 0x00, 0x20, 0x00, 0x0B } },
        { "clock save", usb::save_buffer_frame(0x200002), { 0xFD, 0x06, 0x00, 0x20, 0x00, 0x02 } },
        { "OTA start HID", usb::ota_start_frame(100000, true), { 0xFA, 0xA0, 0x86, 0x01, 0x00, 0x01 } },
        { "OTA start serial", usb::ota_start_frame(100000, false), { 0xFA, 0xA0, 0x86, 0x01, 0x00, 0x00 } },
        { "OTA data", usb::ota_data_frame(payload), { 0xFB, 0x03, 0xAA, 0xBB, 0xCC } },
    };
    for (const auto &c : cases)
        expect_frame(c.frame, c.head, c.what);

    const auto report = usb::hid_report(usb::read_frame(0x200013, 6));
    // One byte more than a 64-byte frame: the report number 0 goes in front and shifts the frame
    // by one.
    ASSERT_EQ(report.size(), 65u);
    expect_frame(report, { 0x00, 0xFC, 0x0B, 0x00, 0x20, 0x00, 0x13, 0x06 }, "HID report");
    EXPECT_EQ(usb::byte_list(std::array<std::uint8_t, 3> { 0, 252, 11 }), "[0, 252, 11]");
}

TEST(RecorderFrames, SerialFirmwareIsPackedIntoFramesOfSixtyTwoBytes)
{
    // The last frame holds fewer than 62 bytes in each case, so an image that fills its frames
    // exactly is followed by an empty one: 62 gives 62 and 0, 124 gives 62, 62 and 0. An empty
    // image still gives one frame.
    struct Case {
        std::size_t length;
        std::vector<std::size_t> payloads;
    } cases[] = { { 0, { 0 } }, { 61, { 61 } }, { 62, { 62, 0 } }, { 124, { 62, 62, 0 } }, { 125, { 62, 62, 1 } } };
    for (const auto &c : cases) {
        Bytes image(c.length);
        // Multiplying by the odd number 7 gives 256 different bytes before any repeats, so in
        // these short images a shifted or doubled piece shows up.
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const auto packed = usb::pack_serial_frames(image);
        // A frame takes 64 bytes: the code, the length and up to 62 bytes of image.
        ASSERT_EQ(packed.size(), c.payloads.size() * 64) << c.length;
        std::size_t offset = 0;
        for (std::size_t f = 0; f < c.payloads.size(); ++f) {
            const auto frame = std::span(packed).subspan(f * 64, 64);
            Bytes head { 0xFB, static_cast<std::uint8_t>(c.payloads[f]) };
            head.insert(head.end(), image.begin() + static_cast<long>(offset),
                image.begin() + static_cast<long>(offset + c.payloads[f]));
            expect_frame(frame, head, "length " + std::to_string(c.length) + " frame " + std::to_string(f));
            // Moves on by the payload, not by 64, since the image has no headers or padding.
            offset += c.payloads[f];
        }
    }
}

TEST(RecorderReplies, CodesAndRejections)
{
    // The first byte decides the kind. A second byte of 0xF1 means a rejection only in an
    // acknowledgement; after 0xF0 it is ordinary data. A lone 0x01 has no second byte and counts
    // as not rejected.
    struct Case {
        Bytes reply;
        usb::ReplyKind kind;
        bool rejected;
    } cases[] = {
        { { 0x00, 0xF1 }, usb::ReplyKind::not_ready, false },
        { { 0xF0, 0xF1 }, usb::ReplyKind::data, false },
        { { 0xF1, 0x00 }, usb::ReplyKind::read_error, false },
        { { 0xFE, 0x00 }, usb::ReplyKind::ack, false },
        { { 0xFD, 0xF1 }, usb::ReplyKind::ack, true },
        { { 0x01 }, usb::ReplyKind::ack, false },
    };
    for (const auto &c : cases) {
        auto p = usb::parse_reply(c.reply);
        ASSERT_TRUE(p) << int(c.reply[0]);
        EXPECT_EQ(p->kind, c.kind) << int(c.reply[0]);
        EXPECT_EQ(p->rejected, c.rejected) << int(c.reply[0]);
    }
    // An empty reply has no code byte to classify.
    EXPECT_FALSE(usb::parse_reply(Bytes {}));
    EXPECT_FALSE(usb::parse_reply(Bytes { 0xF0, 1, 2 }, 6)) << "a data reply shorter than asked for";
    // The length asked for leaves out the code byte, so six data bytes need a reply of seven.
    EXPECT_TRUE(usb::parse_reply(Bytes { 0xF0, 1, 2, 3, 4, 5, 6 }, 6));
}

TEST(RecorderTexts, ModelsFirmwareAndIdentities)
{
    using G = usb::Generation;
    // The same byte means different models by generation: 3 is 710 for new_gen and unknown for
    // old_hid. Unknown bytes give no code rather than a default.
    struct Model {
        G generation;
        std::uint8_t byte;
        std::optional<std::int32_t> code;
    } models[] = { { G::old_hid, 1, 710 }, { G::old_hid, 2, 720 }, { G::old_hid, 3, std::nullopt },
        { G::old_hid, 0, std::nullopt }, { G::new_gen, 3, 710 }, { G::new_gen, 4, 720 },
        { G::new_gen, 1, std::nullopt }, { G::new_gen, 5, std::nullopt } };
    for (const auto &m : models)
        EXPECT_EQ(usb::model_code(m.generation, m.byte), m.code) << int(m.byte);

    // The last number is the byte plus 1, kept to eight bits: 7 gives 8, 254 gives 255 and 255
    // wraps to 0. A missing byte is treated like 0.
    struct Version {
        std::optional<std::uint8_t> byte;
        const char *text;
    } versions[] = { { std::nullopt, "1.0.1" }, { 0, "1.0.1" }, { 7, "1.0.8" }, { 254, "1.0.255" }, { 255, "1.0.0" } };
    for (const auto &v : versions)
        EXPECT_EQ(usb::firmware_text(v.byte), v.text);

    // Each byte keeps its leading zero, so 0x0B is "0B" and the texts have a fixed length.
    EXPECT_EQ(usb::mac_text(std::array<std::uint8_t, 6> { 0xA4, 0xCF, 0x12, 0x0B, 0x3C, 0x7E }), "A4:CF:12:0B:3C:7E");
    EXPECT_EQ(usb::hex_text(std::array<std::uint8_t, 5> { 0x04, 0xA1, 0xB2, 0xC3, 0x0D }), "04A1B2C30D");
}

sys_seconds utc(int y, unsigned mo, unsigned d, int h, int mi, int s)
{
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s);
}

TEST(RecorderClock, PolishCivilTimeWithCalendarCarry)
{
    // Polish time is one hour ahead of UTC in winter and two in summer, and the added hours can
    // change the date. 23:30:15 on 31 December 2025 becomes 00:30:15 on 1 January, with year byte
    // 26; 22:30 on 30 June becomes 00:30 on 1 July. Both changes fall at 01:00 UTC on the last
    // Sunday of March and October, so a time is checked on each side of them.
    struct Case {
        const char *what;
        sys_seconds at;
        std::array<std::uint8_t, 6> bytes; // s m h D M Y
    } cases[] = {
        { "winter, new year carry", utc(2025, 12, 31, 23, 30, 15), { 15, 30, 0, 1, 1, 26 } },
        { "leap day reached", utc(2024, 2, 28, 23, 59, 59), { 59, 59, 0, 29, 2, 24 } },
        { "no leap day", utc(2025, 2, 28, 23, 10, 0), { 0, 10, 0, 1, 3, 25 } },
        { "summer", utc(2025, 7, 15, 12, 0, 0), { 0, 0, 14, 15, 7, 25 } },
        { "summer, month carry", utc(2025, 6, 30, 22, 30, 0), { 0, 30, 0, 1, 7, 25 } },
        { "last winter second in March", utc(2025, 3, 30, 0, 59, 59), { 59, 59, 1, 30, 3, 25 } },
        { "summer starts 01:00 UTC", utc(2025, 3, 30, 1, 0, 0), { 0, 0, 3, 30, 3, 25 } },
        { "a Sunday in March that is not the last", utc(2025, 3, 23, 1, 0, 0), { 0, 0, 2, 23, 3, 25 } },
        { "last summer second in October", utc(2025, 10, 26, 0, 59, 59), { 59, 59, 2, 26, 10, 25 } },
        { "winter returns 01:00 UTC", utc(2025, 10, 26, 1, 0, 0), { 0, 0, 2, 26, 10, 25 } },
        { "2026 switch on 29 March", utc(2026, 3, 29, 1, 0, 0), { 0, 0, 3, 29, 3, 26 } },
    };
    // In October the local clock goes from 02:59:59 back to 02:00:00, so two moments an hour apart
    // in UTC can yield equal bytes.
    for (const auto &c : cases)
        EXPECT_EQ(usb::clock_bytes(c.at), c.bytes) << c.what;
}

Bytes reply_of(const Bytes &first, const Bytes &second)
{
    // The code byte and two records of 16 bytes make 33; zeros fill the reply up to 64.
    Bytes r { 0xF0 };
    r.insert(r.end(), first.begin(), first.end());
    r.insert(r.end(), second.begin(), second.end());
    r.resize(64, 0);
    return r;
}

Bytes rec(std::uint8_t kind, std::uint8_t s, std::uint8_t mi, std::uint8_t h, std::uint8_t d, std::uint8_t mo,
    std::uint8_t y, std::uint8_t action)
{
    // Byte 0 is the kind, 1 to 6 the time from seconds to year, 7 to 11 the card number and 14 the
    // action.
    return { kind, s, mi, h, d, mo, y, 0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x00, action, 0x00 };
}

TEST(RecordDecoding, RowsCarryTheExactTexts)
{
    // In decimal the time bytes are 9, 30, 8, 15, 3 and 25, which read backwards give 2025-03-15
    // 08:30:09.
    const Bytes example { 0xFE, 0x09, 0x1E, 0x08, 0x0F, 0x03, 0x19, 0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x00, 0x01,
        0x00 };
    // The year byte is added to 2000, so 255 is 2255. Kinds and actions outside the known ones
    // don't fail the record: kind 0x42 becomes "Unknown" and action 9 becomes "NA".
    struct Case {
        Bytes record;
        tlg::DeviceEventRow row;
    } cases[] = {
        { example, { "2025-03-15T08:30:09Z", "Start", "RFID", "04A1B2C3D4" } },
        { rec(0xFD, 0, 0, 0, 1, 1, 0, 0), { "2000-01-01T00:00:00Z", "NA", "Date", "04A1B2C3D4" } },
        { rec(0xFC, 59, 59, 23, 31, 12, 255, 2), { "2255-12-31T23:59:59Z", "Stop", "PowerON", "04A1B2C3D4" } },
        { rec(0x42, 1, 2, 3, 29, 2, 24, 3), { "2024-02-29T03:02:01Z", "Remote", "Unknown", "04A1B2C3D4" } },
        { rec(0xFE, 1, 2, 3, 30, 4, 25, 4), { "2025-04-30T03:02:01Z", "Break", "RFID", "04A1B2C3D4" } },
        { rec(0xFF, 1, 2, 3, 4, 5, 25, 9), { "2025-05-04T03:02:01Z", "NA", "Unknown", "04A1B2C3D4" } },
    };
    for (const auto &c : cases) {
        auto pair = usb::decode_event_record(reply_of(c.record, example));
        ASSERT_TRUE(pair) << pair.error();
        EXPECT_EQ((*pair)[0], c.row);
        // The second record differs from the first in most cases, so this shows that it is read
        // from its own place.
        EXPECT_EQ((*pair)[1].occurred_at, "2025-03-15T08:30:09Z");
    }
}

TEST(RecordDecoding, OutOfRangeFieldsFailTheWholeReply)
{
    const Bytes good = rec(0xFE, 0, 0, 8, 1, 1, 25, 1);
    // Each record has one bad field, and the error text must name that field.
    struct Case {
        Bytes record;
        const char *field;
    } cases[] = {
        { rec(0xFE, 0, 0, 8, 1, 0, 25, 1), "month" },
        { rec(0xFE, 0, 0, 8, 1, 13, 25, 1), "month" },
        { rec(0xFE, 0, 0, 8, 0, 1, 25, 1), "day" },
        { rec(0xFE, 0, 0, 8, 29, 2, 25, 1), "day" }, // 2025 is no leap year
        { rec(0xFE, 0, 0, 8, 29, 2, 100, 1), "day" }, // nor is 2100
        { rec(0xFE, 0, 0, 8, 31, 4, 25, 1), "day" },
        { rec(0xFE, 0, 0, 24, 1, 1, 25, 1), "hour" },
        { rec(0xFE, 0, 60, 8, 1, 1, 25, 1), "minute" },
        { rec(0xFE, 60, 0, 8, 1, 1, 25, 1), "second" },
    };
    for (const auto &c : cases) {
        // The bad record is tried in both places, since either one must fail the pair even when
        // the other is good.
        for (const auto &reply : { reply_of(c.record, good), reply_of(good, c.record) }) {
            auto pair = usb::decode_event_record(reply);
            ASSERT_FALSE(pair) << c.field;
            EXPECT_NE(pair.error().find(c.field), std::string::npos) << pair.error();
        }
    }
    EXPECT_TRUE(usb::decode_event_record(reply_of(rec(0xFE, 0, 0, 8, 29, 2, 0, 1), good))) << "2000 is a leap year";
}

// Random and cut-off input: nothing is read past the buffer (the sanitizers
// watch), and whatever decodes is well formed.
TEST(RecordDecoding, RandomAndTruncatedInputIsRejectedOrWellFormed)
{
    // The fixed seed makes a failing input come back on the next run with the same standard
    // library.
    std::mt19937 rng(20261215);
    // Draws int because the standard distribution does not support std::uint8_t; the results are
    // cast where they are used.
    std::uniform_int_distribution<int> byte(0, 255);
    const Bytes valid = reply_of(rec(0xFE, 9, 30, 8, 15, 3, 25, 1), rec(0xFD, 0, 0, 0, 1, 1, 0, 0));
    int decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        Bytes input;
        if (i % 2 == 0) {
            // Lengths run from 0 to 79, on both sides of the 33 bytes that two records need.
            input.resize(static_cast<std::size_t>(byte(rng) % 80));
            for (auto &b : input)
                b = static_cast<std::uint8_t>(byte(rng));
        } else {
            // Mostly valid records with a few bytes changed, sometimes cut short.
            input = valid;
            // Changes up to three of the 64 bytes; with none, the valid reply goes through as it
            // is.
            for (int k = byte(rng) % 4; k > 0; --k)
                input[static_cast<std::size_t>(byte(rng) % 64)] = static_cast<std::uint8_t>(byte(rng));
            // About a third of these replies are cut to between 0 and 63 bytes.
            if (byte(rng) % 3 == 0)
                input.resize(static_cast<std::size_t>(byte(rng) % 64));
        }
        // A shortened vector keeps its old capacity, where a read past the end could go unnoticed
        // by the address sanitizer. Giving it back puts the end of the allocation at the end of
        // the data.
        input.shrink_to_fit();
        auto parsed = usb::parse_reply(input, static_cast<std::size_t>(byte(rng) % 40));
        if (parsed) {
            // The payload leaves out the code byte, so with that byte added it can't exceed the
            // input.
            EXPECT_LE(parsed->payload.size() + 1, input.size());
        }
        auto pair = usb::decode_event_record(input);
        // Below 33 bytes the second record is incomplete, so decoding must fail whatever the bytes
        // are.
        if (input.size() < 33) {
            EXPECT_FALSE(pair);
            continue;
        }
        // Long enough input may still be refused, for example when a changed byte makes the month
        // 13.
        if (!pair)
            continue;
        ++decoded;
        for (const auto &row : *pair) {
            // A time such as 2025-03-15T08:30:09Z has 20 characters. The size is asserted first so
            // that index 10 and back() exist.
            ASSERT_EQ(row.occurred_at.size(), 20u) << row.occurred_at;
            EXPECT_EQ(row.occurred_at[10], 'T');
            EXPECT_EQ(row.occurred_at.back(), 'Z');
            // Five card bytes give ten upper-case hex digits.
            ASSERT_EQ(row.token.size(), 10u);
            EXPECT_EQ(row.token.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        }
    }
    // Without this, a decoder that refused everything would pass the loop above.
    EXPECT_GT(decoded, 100) << "the mutated inputs should often stay valid";
    // Cuts the valid reply at each length from 0 to 32, the last just one byte short of two
    // records.
    for (std::size_t n = 0; n < 33; ++n)
        EXPECT_FALSE(usb::decode_event_record(std::span(valid).first(n))) << n;
}

} // namespace
