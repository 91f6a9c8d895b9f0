/*
 * Checks the pure text helpers behind the window's handlers: reading an event id and an edit date,
 * normalising a card token, and building report file names. The file name helpers build on each
 * other's rules: a name is reduced to one harmless path part, joined with the period, and then
 * placed in a chosen folder. Wherever the input cannot be used, the tests pin the value that says
 * so: -1 or an empty optional.
 */
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "main/handler_text.h"

namespace {

TEST(HandlerText, EventIdIsAStrictDecimal)
{
    // A sign is accepted, but the whole text must be ASCII digits after it. Anything else gives
    // -1, including one past the 64-bit maximum and the Arabic digit three.
    struct Case {
        const char *text;
        std::int64_t id;
    } cases[] = {
        { "12", 12 },
        { "+12", 12 },
        { "-3", -3 },
        { "", -1 },
        { "abc", -1 },
        { "12a", -1 },
        { " 12", -1 },
        { "+", -1 },
        { "9223372036854775807", INT64_MAX },
        { "9223372036854775808", -1 },
        { "1.5", -1 },
        { "٣", -1 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell::parse_event_id(QString::fromUtf8(c.text)), c.id) << c.text;
}

TEST(HandlerText, EditMomentByCharacterPositions)
{
    // The cell is cut at fixed places: two letters and a space, then the year at 3, month at 8,
    // day at 11, hour at 14 and minute at 17. Month counts from 0, so March is 2; year counts from
    // 2020, so 2024 is 4.
    const auto monday = shell::read_edit_moment(QStringLiteral("PN 2024-03-04 07:05"));
    ASSERT_TRUE(monday);
    EXPECT_EQ(monday->day, 4);
    EXPECT_EQ(monday->month_index, 2);
    EXPECT_EQ(monday->year_index, 4);
    EXPECT_EQ(monday->hour, "07");
    EXPECT_EQ(monday->minute, "05");
    // "Ś" is two bytes in UTF-8 but one character.
    const auto wednesday = shell::read_edit_moment(QString::fromUtf8("ŚR 2024-03-06 08:00"));
    ASSERT_TRUE(wednesday);
    EXPECT_EQ(wednesday->day, 6);
    EXPECT_EQ(wednesday->hour, "08");
    // This text has 17 characters instead of 19, because the weekday letters are absent, so it is
    // refused.
    EXPECT_FALSE(shell::read_edit_moment(QStringLiteral(" 2024-02-30 08:00")));
    EXPECT_FALSE(shell::read_edit_moment(QStringLiteral("2024-03-06T08:0")));
    EXPECT_FALSE(shell::read_edit_moment(QStringLiteral("PN 2024-xx-04 07:05")));
    // Signed numbers pass here, and 2019 lies one before the first year, hence -1.
    EXPECT_EQ(shell::read_edit_moment(QStringLiteral("PN 2019-+1-04 +7:05"))->year_index, -1);
}

TEST(HandlerText, NullTokensAreSkipped)
{
    // A token is skipped when it is empty or all zeros; the space in "00 " is enough to keep it.
    struct Case {
        const char *typed;
        const char *stored; // nullptr: skipped
    } cases[] = {
        { "0a1b2c", "0A1B2C" },
        { "000A00", "000A00" },
        { "0000000000", nullptr },
        { "0", nullptr },
        { "", nullptr },
        { "00 ", "00 " },
        { "ß", "SS" },
    };
    for (const auto &c : cases) {
        const auto got = shell::card_token(QString::fromUtf8(c.typed));
        if (c.stored)
            EXPECT_EQ(got, QString::fromUtf8(c.stored)) << c.typed;
        else
            EXPECT_FALSE(got) << c.typed;
    }
}

TEST(HandlerText, ReportFileNames)
{
    EXPECT_EQ(shell::period_text({ 1, 3, 2025 }), "250301");
    EXPECT_EQ(shell::period_text({ 5, 1, 2009 }), "090105");
    EXPECT_EQ(shell::period_text({ 31, 12, 2000 }), "001231");
    EXPECT_EQ(shell::joint_file_name({ 5, 1, 2009 }, { 28, 2, 2009 }), "raport_zbiorczy_090105_090228");
    EXPECT_EQ(shell::worker_file_name(QStringLiteral("Jan Kowalski"), { 1, 3, 2025 }, { 31, 3, 2025 }),
        "JanKowalski_250301_250331");
    EXPECT_EQ(shell::worker_file_name(QStringLiteral("Anna Maria Nowak"), { 1, 3, 2025 }, { 31, 3, 2025 }),
        "AnnaMariaNowak_250301_250331");
}

TEST(HandlerText, NamesFromOutsideStayOneFileNamePart)
{
    // Spaces vanish, while separators, control characters and a leading dot or ".." become
    // underscores. In "../../etc" the two ".." and two slashes give four.
    struct Case {
        const char *name, *part;
    } cases[] = {
        { "Jan Kowalski", "JanKowalski" },
        { "../../etc/passwd x", "____etc_passwdx" },
        { "..", "_" },
        { ".hidden Name", "_hiddenName" },
        { "a\\b/c", "a_b_c" },
        { "Jan\nKowalski\t\x01", "Jan_Kowalski__" },
        { "Łucja Żółć", "ŁucjaŻółć" },
        { "J. Kowalski", "J.Kowalski" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell::clean_name_part(QString::fromUtf8(c.name)), QString::fromUtf8(c.part)) << c.name;
    // 400 letters make 800 bytes, so the limit must be applied to bytes, not characters.
    const QString long_name(400, QChar(0x0141)); // two UTF-8 bytes each
    EXPECT_LE(shell::clean_name_part(long_name).toUtf8().size(), 180);
}

TEST(HandlerText, PathsStayInTheChosenFolder)
{
    QTemporaryDir dir;
    const auto ok
        = shell::path_in_folder(dir.path(), QStringLiteral("JanKowalski_250301_250331"), QStringLiteral("xlsx"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, QDir(dir.path()).filePath(QStringLiteral("JanKowalski_250301_250331.xlsx")));
    EXPECT_FALSE(shell::path_in_folder(dir.path(), QStringLiteral("../x"), QStringLiteral("pdf")));
    EXPECT_FALSE(shell::path_in_folder(dir.path(), QStringLiteral(".."), QStringLiteral("pdf")));
    EXPECT_FALSE(shell::path_in_folder(dir.path(), QStringLiteral("a/b"), QStringLiteral("pdf")));
}

} // namespace
