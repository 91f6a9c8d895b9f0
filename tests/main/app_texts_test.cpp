// The program's start-up loads Qt's own Polish texts; without them it starts
// all the same and says so in its log.
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "main/app.h"
#include "main/settings_file.h"
#include "program_fixture.h"
#include "shell_fixture.h"
#include "table_model.h"
#include "ui_globals.h"
#include "workers_data.h"

namespace {

// The label comes from whichever translators are installed at the moment of the call, so the same
// function serves as a probe both during the run and after it.
QString cancel_text()
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

struct TextsCase {
    const char *name;
    bool catalogue_missing;
    const char *cancel;
};

class ToolkitTextsAtStart : public test::ProgramTest, public ::testing::WithParamInterface<TextsCase> { };

// run_app blocks until its windows close, so the label has to be read from inside the loop by a
// timer callback and compared once run_app has returned.
TEST_P(ToolkitTextsAtStart, ProgramRunsWithThemOrWithoutThem)
{
    // No update check at start: the test has no update server.
    ASSERT_TRUE(shell::save_settings(db::Settings { false, "Firma", "", "", "", true, true, 15 }, "settings.json"));
    // Declared before the run and kept to the end of the test, because the directory is deleted
    // with this object and its path is needed again for the expected log line.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    QString while_running;
    QTimer poll;
    test::poll_program(poll, [&](UiGlobals &g) {
        if (g.workers_data()->workers()->row_count() != 0)
            return; // no snapshot yet
        // Stopped before the windows are closed, so that a later tick cannot overwrite the label
        // already taken.
        poll.stop();
        while_running = cancel_text();
        // With its last window closed the event loop ends and run_app can return; without this the
        // test would hang.
        for (auto *w : QGuiApplication::topLevelWindows())
            w->close();
    });
    shell::AppOptions options;
    options.files = std::make_shared<test::ScriptedChooser>();
    if (GetParam().catalogue_missing)
        options.toolkit_texts_dir = empty.path();
    EXPECT_EQ(shell::run_app(options), 0);
    EXPECT_EQ(while_running, GetParam().cancel);
    EXPECT_EQ(cancel_text(), "Cancel") << "the catalogue goes with the program";

    const std::string log = read("tlg.log").toStdString();
    const std::string line
        = "[WARN] Qt's own texts stay in English: no Polish catalogue (qt_pl.qm) in " + empty.path().toStdString();
    // Both checks compare with the same flag: without the catalogue the exact line must appear,
    // and with it the log may hold no warning of any kind.
    EXPECT_EQ(log.find(line) != std::string::npos, GetParam().catalogue_missing) << log;
    EXPECT_EQ(log.find("[WARN]") != std::string::npos, GetParam().catalogue_missing) << log;
}

INSTANTIATE_TEST_SUITE_P(Start, ToolkitTextsAtStart,
    ::testing::Values(TextsCase { "WithTheCatalogue", false, "Anuluj" }, TextsCase { "WithoutIt", true, "Cancel" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
