// Separate reports on a machine whose opener finds no viewer, run through the
// whole program: the reports are written and the window tells the user once.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "int_list_model.h"
#include "main/app.h"
#include "main/settings_file.h"
#include "main_window_lookup.h"
#include "message_queue.h"
#include "program_fixture.h"
#include "reports_data.h"
#include "shell_fixture.h"
#include "text_list_model.h"
#include "ui_globals.h"
#include "workers_data.h"

namespace {

using test::ProgramTest;

TEST_F(ProgramTest, SeparateReportsThatCannotBeOpenedAreToldInOneBox)
{
    ASSERT_TRUE(shell::save_settings(db::Settings { false, "Firma", "", "", "", true, true, 15 }, "settings.json"));
    fail_every_opener();
    const QString folder = QDir(dir_.path()).filePath("raporty");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto files = std::make_shared<test::ScriptedChooser>();
    files->answers.push_back(folder);
    const QStringList workers { "Anna Nowak", "Jan Kowalski", "Ewa Lis" };

    enum Step { adding, asking, waiting_for_box, closing_box, done };
    Step step = adding;
    QStringList told;
    int waiting_behind = -1;
    QTimer poll;
    test::poll_program(poll, [&](UiGlobals &g) {
        QQuickWindow *window = test::main_window();
        if (step == adding) {
            for (const QString &name : workers)
                g.workers_data()->add_worker(name.section(' ', 0, 0), name.section(' ', 1, 1), "", "");
            step = asking;
        } else if (step == asking && g.reports_data()->report_worker_names()->items().size() == workers.size()) {
            // As the multi-worker dialog's "Generuj osobne raporty" asks, everyone ticked.
            g.reports_data()->report_worker_checks()->set_items(QList<int>(workers.size(), 1));
            g.reports_data()->generate_joint_report(
                QStringLiteral("report"), g.reports_data()->report_worker_checks(), false);
            step = waiting_for_box;
        } else if (step == waiting_for_box && window) {
            const QString text = test::shown_message(window);
            if (text.isEmpty())
                return;
            told << text;
            waiting_behind = g.messages()->waiting();
            QQuickItem *ok = test::shown_item_named(window->contentItem(), QStringLiteral("message_box_ok"));
            ASSERT_TRUE(ok);
            test::click(ok);
            step = closing_box;
            // Anything told after the box would show within this time.
            QTimer::singleShot(1000, [&] { step = done; });
        } else if (step == closing_box && window) {
            if (const QString text = test::shown_message(window); !text.isEmpty() && told.last() != text)
                told << text;
        } else if (step == done && window) {
            poll.stop();
            window->close();
        }
    });
    // Should the message never come, the program still ends.
    EXPECT_EQ(run_program(files, 30000), 0);
    EXPECT_EQ(step, done);
    EXPECT_EQ(told.join('\n').toStdString(),
        QStringLiteral("Raporty zapisano w folderze %1, ale nie udało się otworzyć 3 z nich.")
            .arg(folder)
            .toStdString());
    EXPECT_EQ(waiting_behind, 0) << "no other box waits behind it";
    for (const QString &file : QDir(folder).entryList(QDir::Files))
        EXPECT_TRUE(file.endsWith(".xlsx")) << file.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), workers.size()) << "every report stays written";
}

} // namespace
