/*
 * Checks the text the loggers put out, from the layout of a line down to the log file on disk. The
 * first two cases install a sink over a string stream, log through named loggers and match what
 * the stream holds. The last one installs the program's own loggers on a file in a temporary
 * folder and reads that file back. Installed loggers are shared by the whole process, so each case
 * ends by installing an empty set.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>

#include <spdlog/sinks/ostream_sink.h>

#include "common/logging.h"
#include "common/time_text.h"

namespace {

// getline drops the newline and yields no extra empty line after a final one, so four finished
// records give exactly four entries.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(LogLines, LayoutPerLevel)
{
    std::ostringstream out;
    tlg::logging::install({ std::make_shared<spdlog::sinks::ostream_sink_mt>(out) });
    tlg::logging::get(tlg::logging::shell)->info("Adding worker: {} {}", "Jan", "Kowalski");
    // The join puts this record second in the stream and completes it before the text is read. Of
    // the four layouts matched below, only DEBUG carries a thread number and the logger's name.
    std::thread([] { tlg::logging::get(tlg::logging::usb)->debug("Total events in UI: {}", 3); }).join();
    tlg::logging::get(tlg::logging::db)->error("DB worker error: {}", "receiving on a closed channel");
    // Five calls but four lines: trace must leave nothing behind.
    tlg::logging::get(tlg::logging::update)->trace("never written");
    tlg::logging::get(tlg::logging::report)->warn("w");

    const auto lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 4u) << out.str();
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d \[INFO\] Adding worker: Jan Kowalski)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex(R"(\d\d:\d\d:\d\d \[DEBUG\] \(\d+\) tlg_desk::usb: Total events in UI: 3)")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex(R"(\d\d:\d\d:\d\d \[ERROR\] DB worker error: receiving on a closed channel)")))
        << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(\d\d:\d\d:\d\d \[WARN\] w)"))) << lines[3];
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << "no colour codes outside a terminal";
    // The sink refers to the local stream, so it has to go while that stream still exists.
    tlg::logging::install({});
}

TEST(LogLines, TimeIsUtc)
{
    std::ostringstream out;
    tlg::logging::install({ std::make_shared<spdlog::sinks::ostream_sink_mt>(out) });
    setenv("TZ", "Pacific/Kiritimati", 1); // UTC+14: local and UTC hours always differ
    tzset();
    // The clock may tick while logging: with 12:00:00 before and 12:00:01 after, either stamp is
    // right.
    const auto before = tlg::utc_hms(std::chrono::system_clock::now());
    tlg::logging::get(tlg::logging::shell)->info("x");
    const auto after = tlg::utc_hms(std::chrono::system_clock::now());
    unsetenv("TZ");
    tzset();
    const auto stamp = out.str().substr(0, 8);
    EXPECT_TRUE(stamp == before || stamp == after) << stamp << " vs " << before;
    tlg::logging::install({});
}

TEST(ProgramLoggers, FileIsEmptiedAtStartAndFailureInstallsNothing)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("tlg.log")).toStdString();
    {
        QFile old(QString::fromStdString(path));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier run\n");
    }
    ASSERT_TRUE(tlg::logging::install_program_loggers(path));
    tlg::logging::get(tlg::logging::shell)->info("read registers");
    QFile log(QString::fromStdString(path));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray content = log.readAll();
    EXPECT_FALSE(content.contains("earlier run"));
    EXPECT_TRUE(content.endsWith("[INFO] read registers\n")) << content.toStdString();

    const auto blocked = tlg::logging::install_program_loggers(dir.path().toStdString());
    ASSERT_FALSE(blocked) << "a folder cannot be the log file";
    tlg::logging::get(tlg::logging::shell)->info("still to the old file");
    // The first readAll left the position at the end.
    log.seek(0);
    EXPECT_TRUE(log.readAll().contains("still to the old file"));
    tlg::logging::install({});
}

} // namespace
