/*
 * Exercises the common helpers of the tlg namespace through their public calls: the channel
 * between threads, the text functions, the date and UTC stamp functions, and the loggers. Channel
 * tests build a fresh pair and watch what one end sees as the other sends, closes or goes away.
 * Text and time tests mostly walk tables that pair an input with its expected result. Logging
 * tests swap the installed sinks, reading lines back from memory or from a temporary file.
 */
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "common/channel.h"
#include "common/text.h"
#include "common/time_text.h"
#include "log_capture.h"

namespace {

TEST(Channel, ClosesWhenEverySenderIsGoneAfterDrainingTheQueue)
{
    auto [tx, rx] = tlg::channel<int>();
    auto copy = tx;
    ASSERT_TRUE(tx.send(1));
    ASSERT_TRUE(copy.send(2));
    // Both handles must go before the channel counts as closed. The values 1 and 2 are still
    // queued then and come out first; the closed error follows only once the queue is empty.
    tx.reset();
    copy.reset();
    EXPECT_EQ(rx.recv().value(), 1);
    EXPECT_EQ(rx.recv().value(), 2);
    auto closed = rx.recv();
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(closed.error(), "receiving on a closed channel");
    EXPECT_EQ(rx.try_recv().error(), tlg::TryRecvError::disconnected);
}

TEST(Channel, OneSenderClosesTheQueueForEveryCopy)
{
    auto [tx, rx] = tlg::channel<int>();
    // Stays alive to the end of the test, so the disconnect seen below comes from close_queue and
    // not from the last sender going away.
    const auto held_elsewhere = tx;
    ASSERT_TRUE(held_elsewhere.send(1));
    std::thread waiting([&rx] {
        EXPECT_EQ(rx.recv().value(), 1);
        EXPECT_EQ(rx.recv().error(), "receiving on a closed channel") << "a blocked receive wakes up";
    });
    // May run before or after the thread blocks in its second receive; both orders pass, because
    // the queued 1 is delivered even from a closed queue.
    tx.close_queue();
    // The thread uses rx by reference, so it must finish before this thread receives from it
    // below.
    waiting.join();
    EXPECT_FALSE(held_elsewhere.send(2).has_value()) << "no copy sends into a closed queue";
    EXPECT_EQ(rx.try_recv().error(), tlg::TryRecvError::disconnected);
    // No value in the outer result means closed. An open channel that is merely idle gives an
    // outer value with an empty inner one, as in TimedReceiveReturnsNothingWhenIdle.
    EXPECT_FALSE(rx.recv_for(std::chrono::milliseconds(1000)).has_value()) << "a timed receive does not wait";
}

TEST(Channel, SendFailsOnceTheReceiverIsGone)
{
    auto [tx, rx] = tlg::channel<std::string>();
    {
        // Takes the receiver over and destroys it at the closing brace, while the name rx remains
        // in scope.
        auto gone = std::move(rx);
    }
    EXPECT_FALSE(tx.send("lost").has_value());
}

TEST(Channel, ManyProducersDeliverEveryValueOnceAndInOrderPerProducer)
{
    auto [tx, rx] = tlg::channel<std::pair<int, int>>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([p, tx]() {
            for (int i = 0; i < 1000; ++i)
                (void)tx.send({ p, i });
        });
    // Each producer holds its own copy of the sender, which goes away with its thread. This one
    // must go too, or the receive loop below would wait forever after the last value.
    tx.reset();
    std::vector<int> next(4, 0);
    int total = 0;
    while (auto v = rx.recv()) {
        // Compares, then steps the counter of that producer. After { 2, 0 } the next value from
        // producer 2 must be { 2, 1 }, so a gap, a repeat or a swap fails; the order between
        // producers is left open.
        EXPECT_EQ(v->second, next[v->first]++);
        ++total;
    }
    for (auto &t : producers)
        t.join();
    // 4 producers times 1000 values. The counters above would not notice values lost at the end of
    // a run; this total does.
    EXPECT_EQ(total, 4000);
}

TEST(Channel, TimedReceiveReturnsNothingWhenIdle)
{
    auto [tx, rx] = tlg::channel<int>();
    auto got = rx.recv_for(std::chrono::milliseconds(20));
    // The outer value says the channel is still open, the empty inner one that nothing came within
    // 20 ms.
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());
    (void)tx.send(7);
    EXPECT_EQ(rx.recv_for(std::chrono::milliseconds(20)).value().value(), 7);
}

TEST(Text, SplitsAtEveryKindOfUnicodeWhiteSpace)
{
    struct Case {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        { "Jan Kowalski", { "Jan", "Kowalski" } },
        { "  Jan \t\n Kowalski  ", { "Jan", "Kowalski" } },
        { "Anna\xC2\xA0Maria\xE3\x80\x80Nowak", { "Anna", "Maria", "Nowak" } }, // no-break and ideographic space
        { "Zo\xC5\xBA\xE2\x80\x83\xC5\x81ucja", { "Zoź", "Łucja" } }, // em space between Polish letters
        { "", {} },
        { " \xE2\x80\xA8 ", {} }, // line separator only
        { "Nowak", { "Nowak" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tlg::split_words(c.text), c.words) << c.text;
    const auto parts = tlg::split_display_name("Anna Maria Nowak");
    EXPECT_EQ(parts.first, "Anna");
    // The last name is the second word, not the final one: "Nowak" shows up only in the word count
    // of 3.
    EXPECT_EQ(parts.last, "Maria");
    EXPECT_EQ(parts.words, 3u);
}

// Stored bytes as the window shows them: well-formed UTF-8 as it stands, a
// byte-order mark included; each byte that starts no well-formed sequence as
// U+FFFD.
TEST(Text, ShownTextKeepsWellFormedTextAndReplacesEachStrayByte)
{
    // U+FFFD in UTF-8, expected once per stray byte and not once per broken sequence: E2 82 before
    // "z" gives two, the surrogate ED A0 80 three. The byte-order mark rows split their literals
    // because the "A" of "Anna" would otherwise be read as another hex digit of \xBF.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char *what;
        std::string stored, shown;
    } cases[] = {
        { "plain", "Żaneta Wójcik", "Żaneta Wójcik" },
        { "a leading byte-order mark",
            "\xEF\xBB\xBF"
            "Anna",
            "\xEF\xBB\xBF"
            "Anna" },
        { "a Latin-2 letter", "Zo\xB6ka", "Zo" + r + "ka" },
        { "a cut sequence", "a\xE2\x82z", "a" + r + r + "z" },
        { "a cut sequence at the end", "Kr\xC3", "Kr" + r },
        { "a surrogate", "a\xED\xA0\x80z", "a" + r + r + r + "z" },
        { "an overlong blank", "a\xC0\xA0z", "a" + r + r + "z" },
        { "past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r },
        { "U+FFFD itself", r, r },
        { "empty", "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tlg::shown_text(c.stored), c.shown);
        EXPECT_TRUE(tlg::is_valid_utf8(tlg::shown_text(c.stored)));
        EXPECT_TRUE(tlg::shown_as(c.stored, c.shown));
        // The match must be exact: one byte more fails here, one byte less below, even where that
        // cuts a U+FFFD in the middle.
        EXPECT_EQ(tlg::shown_as(c.stored, c.shown + "x"), false);
        // For an empty text, size() - 1 wraps to the largest value and substr returns the whole
        // empty text, which does match.
        if (!c.shown.empty()) {
            EXPECT_FALSE(tlg::shown_as(c.stored, c.shown.substr(0, c.shown.size() - 1)));
        }
    }
    EXPECT_FALSE(tlg::shown_as("Zo\xB6ka", "Zo\xB6ka" + r)) << "the stored bytes are not what is shown";
    EXPECT_FALSE(tlg::shown_as("Zo\xB6ka", "Zo?ka"));
}

TEST(Text, QuotedAndOptionalNotations)
{
    const struct {
        std::string text;
        std::string notation;
    } cases[] = {
        { "a\"b\\c\n", "\"a\\\"b\\\\c\\n\"" },
        { std::string("\0\x01\x1F\x7F", 4), "\"\\0\\u{1}\\u{1f}\\u{7f}\"" },
        // C1 controls are escaped like C0; the letters beside them are not.
        { "\xC2\x80x\xC2\x85\xC2\x9F\xC2\xA0\xC5\x81", "\"\\u{80}x\\u{85}\\u{9f}\xC2\xA0\xC5\x81\"" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tlg::quoted(c.text), c.notation) << c.notation;
    EXPECT_EQ(tlg::debug_optional(std::nullopt), "None");
    EXPECT_EQ(tlg::debug_optional(std::string("Jan Kowalski")), "Some(\"Jan Kowalski\")");
}

TEST(Time, DaysInMonthAndWeekdays)
{
    // Covers each leap-year rule: 2024 divides by 4, 1900 by 100 but not by 400, 2000 by 400. The
    // month comes first, then the year.
    EXPECT_EQ(tlg::days_in_month(2, 2024), 29);
    EXPECT_EQ(tlg::days_in_month(2, 2023), 28);
    EXPECT_EQ(tlg::days_in_month(2, 1900), 28);
    EXPECT_EQ(tlg::days_in_month(2, 2000), 29);
    EXPECT_EQ(tlg::days_in_month(4, 2023), 30);
    EXPECT_EQ(tlg::days_in_month(8, 2023), 31);
    // Only the date part decides, so a full UTC stamp works too. An impossible date, a one-digit
    // day or other separators give an empty text and no error.
    struct Case {
        const char *text;
        const char *abbrev;
    } cases[] = { { "2024-02-29", "CZ" }, { "2023-02-29", "" }, { "2000-01-03", "PN" },
        { "2024-03-05T07:58:00Z", "WT" }, { "2024-03-1", "" }, { "1999-12-31", "PT" }, { "2026-12-13", "ND" },
        { "2024-13-01", "" }, { "2024/03/05", "" } };
    for (const auto &c : cases)
        EXPECT_EQ(tlg::weekday_abbrev(c.text), c.abbrev) << c.text;
}

TEST(Time, OnlyTheExactUtcStampForm)
{
    using namespace std::chrono;
    // Each rejected row breaks one thing: a day that does not exist, hour 24, minute 60, a
    // fraction, an offset in place of Z, a blank for the T, a leading blank, a letter among the
    // seconds.
    struct Case {
        const char *text;
        bool ok;
    } cases[] = { { "2024-03-05T07:58:00Z", true }, { "2024-02-29T23:59:59Z", true }, { "2023-02-29T08:00:00Z", false },
        { "2024-03-05T24:00:00Z", false }, { "2024-03-05T07:60:00Z", false }, { "2024-03-05T07:58:00.5Z", false },
        { "2024-03-05T07:58:00+01:00", false }, { "2024-03-05 07:58:00Z", false }, { " 2024-03-05T07:58:00Z", false },
        { "2024-03-05T07:58:0xZ", false } };
    for (const auto &c : cases)
        EXPECT_EQ(tlg::parse_utc_timestamp(c.text).has_value(), c.ok) << c.text;
    // The table checks acceptance only; here the parsed time itself is compared, with a different
    // number in each field so that swapped ones show.
    EXPECT_EQ(tlg::parse_utc_timestamp("2024-03-05T07:58:09Z").value(),
        sys_seconds { sys_days { 2024y / 3 / 5 } + 7h + 58min + 9s });
}

TEST(Time, UtcTexts)
{
    using namespace std::chrono;
    // Minute 5 and second 9 show the zero padding, and 29 February the leap day.
    const sys_seconds t = sys_days { 2024y / 2 / 29 } + 23h + 5min + 9s;
    EXPECT_EQ(tlg::utc_hms(t), "23:05:09");
    EXPECT_EQ(tlg::utc_timestamp(t), "2024-02-29T23:05:09Z");
    EXPECT_EQ(tlg::date_of(t), (tlg::Date { 29, 2, 2024 }));
}

TEST(Logging, LinesCarryThreadAndTargetOnlyForDebug)
{
    // Must exist before the first log call, as its constructor installs the sink that collects the
    // lines.
    test::LogCapture capture;
    tlg::logging::get("tlg_desk")->info("Adding worker: {} {}", "Jan", "Kowalski");
    tlg::logging::get("tlg_desk::usb")->debug("Read buf: {}", 3);
    tlg::logging::get("tlg_desk::db")->error("DB worker error: {}", "x");
    tlg::logging::get("tlg_desk")->trace("never written");
    const auto lines = capture.lines();
    // Four calls but three lines, as trace is dropped. Stops the test here on a wrong count,
    // before the indexing below.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d \[INFO\] Adding worker: Jan Kowalski)")))
        << lines[0];
    EXPECT_TRUE(
        std::regex_match(lines[1], std::regex(R"(\d\d:\d\d:\d\d \[DEBUG\] \(\d+\) tlg_desk::usb: Read buf: 3)")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\d\d:\d\d:\d\d \[ERROR\] DB worker error: x)"))) << lines[2];
}

TEST(Logging, FileLoggerTruncatesAndFailsOnUnwritablePath)
{
    const auto path = std::filesystem::temp_directory_path() / "tlg-log-test.log";
    {
        // The unnamed stream closes at the end of this statement, so the old content is in the
        // file before the logger opens it.
        std::ofstream(path) << "old content\n";
    }
    ASSERT_TRUE(tlg::logging::install_program_loggers(path.string()).has_value());
    tlg::logging::get("tlg_desk")->info("fresh");
    // Installs an empty sink set, as LogCapture does when it ends, so later log calls no longer
    // aim at the file read and removed below.
    tlg::logging::install({});
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content.find("old content"), std::string::npos);
    EXPECT_NE(content.find("[INFO] fresh"), std::string::npos);
    std::filesystem::remove(path);
    // A folder that cannot hold files: its "parent" is a regular file.
    const auto blocker = std::filesystem::temp_directory_path() / "tlg-log-blocker";
    std::ofstream(blocker) << "x";
    // Opening a path below a regular file fails for root too, which a folder without write
    // permission would not ensure.
    EXPECT_FALSE(tlg::logging::install_program_loggers((blocker / "tlg.log").string()).has_value());
    std::filesystem::remove(blocker);
}

} // namespace
