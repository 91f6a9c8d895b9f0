// Strict reading and the exact written form of the settings and the manifest.

#include <gtest/gtest.h>

#include "db/json_forms.h"

namespace {

// The keys stand in the order in which the writer puts them out, without spaces, so the same text
// serves as the expected output and as the base that StrictReading alters.
const std::string defaults_text = "{\"auto_update\":true,\"company_name\":\"\",\"company_addr\":\"\",\"company_tin\":"
                                  "\"\",\"company_logo\":\"\",\"count_break\":true,\"count_remote\":true,"
                                  "\"break_time\":15}";

TEST(SettingsJson, DefaultsWriteTheCompactFormOf146Characters)
{
    const auto text = db::write_settings(db::Settings {});
    EXPECT_EQ(text, defaults_text);
    EXPECT_EQ(text.size(), 146u);
}

TEST(SettingsJson, RoundTripKeepsEveryValueAndEscapesOnlyWhatMustBe)
{
    db::Settings s;
    s.auto_update = false;
    s.company_name = "Zakład \"Łódź\" \\ Sp. z o.o.";
    s.company_addr = "ul. Długa 1/3\nWarszawa\t\x01";
    s.company_tin = "123-456-78-90";
    s.company_logo = "company_image.png";
    s.count_break = false;
    s.count_remote = true;
    s.break_time = -5;
    const auto text = db::write_settings(s);
    EXPECT_NE(text.find("\"Zakład \\\"Łódź\\\" \\\\ Sp. z o.o.\""), std::string::npos) << text;
    EXPECT_NE(text.find("1/3\\nWarszawa\\t\\u0001"), std::string::npos) << text;
    EXPECT_NE(text.find("\"break_time\":-5}"), std::string::npos);
    // value() throws if reading fails, so text the strict reader refuses cannot pass here.
    EXPECT_EQ(db::read_settings(text).value(), s);
}

TEST(SettingsJson, StrictReading)
{
    // Replaces the first occurrence only. With "{" as the pattern a member is put in front of all
    // others, and with two quotes the value of company_name is hit, the first empty string. The
    // pattern has to occur in the text; otherwise replace() throws.
    auto with = [](const std::string &from, const std::string &to) {
        std::string t = defaults_text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // break_time is a 32-bit signed integer: 2147483648 is one too many and -2147483648 just fits.
    // Whole numbers in another form, such as 15.0 or 1e1, are refused too. The array form gives
    // the eight values by position and has to hold exactly eight. Where a text contains a NUL, the
    // string is built with an explicit length, because a plain literal would end there.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        { "{}", false },
        { with(",\"break_time\":15", ""), false },
        { with("15}", "-5}"), true },
        { with("15}", "15.0}"), false },
        { with("15}", "\"15\"}"), false },
        { with("15}", "2147483648}"), false },
        { with("15}", "-2147483648}"), true },
        { with("15}", "1e1}"), false },
        { with("\"auto_update\":true", "\"auto_update\":1"), false },
        { with("\"auto_update\":true", "\"auto_update\":\"true\""), false },
        { with("\"company_name\":\"\"", "\"company_name\":null"), false },
        { with("{", "{\"language\":{\"a\":[1,2,{}]},"), true },
        { with("{", "{\"language\":{\"a\":1,\"a\":2},"), true }, // a skipped value may repeat its keys
        { with("{", "{\"x\":{},\"x\":{},"), false }, // but a record may not
        { with("\"auto_update\"", "\"Auto_update\""), false },
        { with("{", "{\"break_time\":15,"), false }, // the same key twice
        { with("{", "{\"x\":1,\"x\":1,"), false }, // a repeated unknown key too
        { "[true,\"\",\"\",\"\",\"\",true,true,15]", true },
        { "[true,\"\",\"\",\"\",\"\",true,true]", false },
        { "[true,\"\",\"\",\"\",\"\",true,true,15,1]", false },
        { "\xEF\xBB\xBF" + defaults_text, false },
        { " \t\r\n" + defaults_text + " \n", true },
        { defaults_text + " {}", false },
        { defaults_text.substr(0, 60), false },
        { "", false },
        // A power loss can leave the file padded with NULs; a NUL anywhere refuses it.
        { with("15}", "-5}") + std::string(64, '\0'), false },
        { with("15}", "-5") + std::string(1, '\0') + "}", false },
        { with("\"\"", std::string("\"\0\"", 3)), false },
        { std::string(146, '\0'), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::read_settings(c.text).has_value(), c.ok) << c.text;
    // An unknown key is skipped without touching the values of the known ones.
    EXPECT_EQ(db::read_settings(with("{", "{\"language\":\"pl\",")).value(), db::Settings {});
}

// Only the member, without the outer braces, so that cases can add others beside it.
const std::string app_part = "\"app\":{\"version\":\"4.1.0\",\"download_url\":\"https://u/app\",\"checksum_sha256\":"
                             "\"ab\",\"file_size_bytes\":10,\"release_notes\":\"Nowe\"}";
// Both arguments go into the text as raw JSON, which lets a case try values outside the range,
// such as 256 or -1.
std::string fw(const std::string &version, const std::string &size = "5")
{
    return "{\"version\":" + version
        + ",\"download_url\":\"https://u/fw\",\"checksum_sha256\":\"cd\","
          "\"file_size_bytes\":"
        + size + ",\"release_notes\":\"\"}";
}

TEST(ManifestJson, OptionalFirmwareAndStrictValues)
{
    // The flags default to false, so a refused case states only its text. A version has to fit in
    // 8 bits, hence 255 passes and 256 does not, and the size takes the full unsigned 64-bit
    // range. Firmware given as null counts as absent, while {} gives a firmware record with both
    // entries empty.
    struct Case {
        std::string text;
        bool ok;
        bool has_firmware = false;
        bool has_71 = false;
        bool has_72 = false;
    } cases[] = {
        { "{" + app_part + "}", true },
        { "{" + app_part + ",\"firmware\":null}", true },
        { "{" + app_part + ",\"firmware\":{}}", true, true },
        { "{" + app_part + ",\"firmware\":{\"mx71a\":null,\"mx72a\":" + fw("7") + "}}", true, true, false, true },
        { "{" + app_part + ",\"firmware\":{\"mx71a\":" + fw("255") + "}}", true, true, true, false },
        { "{" + app_part + ",\"firmware\":{\"mx71a\":" + fw("256") + "}}", false },
        { "{" + app_part + ",\"firmware\":{\"mx71a\":" + fw("-1") + "}}", false },
        { "{" + app_part + ",\"firmware\":{\"mx72a\":" + fw("1", "-3") + "}}", false },
        { "{" + app_part + ",\"firmware\":{\"mx72a\":" + fw("1", "18446744073709551615") + "}}", true, true, false,
            true },
        { "{\"app\":{\"version\":\"4.1.0\",\"download_url\":\"u\",\"checksum_sha256\":\"ab\",\"file_size_bytes\":10}}",
            false },
        { "{\"firmware\":null}", false },
        { "[{\"version\":\"1\",\"download_url\":\"u\",\"checksum_sha256\":\"c\",\"file_size_bytes\":1,"
          "\"release_notes\":\"\"}]",
            true },
        { "{" + app_part + ",\"firmware\":[null]}", false },
        { "{" + app_part + ",\"firmware\":[null,null]}", true, true },
        { "{" + app_part + ",\"app\":null}", false },
        { "{" + app_part + "}" + std::string(1, '\0') + "garbage", false },
        { "{" + app_part + std::string(1, '\0') + "}", false },
    };
    for (const auto &c : cases) {
        const auto m = db::read_manifest(c.text);
        // ASSERT stops at a mismatch; a continued run could otherwise read through an empty
        // result.
        ASSERT_EQ(m.has_value(), c.ok) << c.text;
        if (!m)
            continue;
        EXPECT_EQ(m->firmware.has_value(), c.has_firmware) << c.text;
        if (m->firmware) {
            EXPECT_EQ(m->firmware->mx71a.has_value(), c.has_71) << c.text;
            EXPECT_EQ(m->firmware->mx72a.has_value(), c.has_72) << c.text;
        }
    }
    const auto m = db::read_manifest("{" + app_part + "}").value();
    EXPECT_EQ(m.app.version, "4.1.0");
    EXPECT_EQ(m.app.file_size_bytes, 10u);
    EXPECT_EQ(m.app.release_notes, "Nowe");
}

} // namespace
