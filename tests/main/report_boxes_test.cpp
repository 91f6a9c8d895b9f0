// Reports on a machine whose opener finds no viewer, run through the whole
// program: the reports are written and the window tells the user once, in a
// box that one click on OK closes.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "events_data.h"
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
    int answers = 0;
    bool counting = false;
    QTimer poll;
    test::poll_program(poll, [&](UiGlobals &g) {
        QQuickWindow *window = test::main_window();
        if (!counting)
            counting = QObject::connect(
                g.events_data()->worker_tokens(), &QAbstractItemModel::modelReset, &poll, [&] { ++answers; });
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
            // The database worker tells what it has to say before it answers
            // this, and an opener's end is told as soon as it is reaped.
            g.events_data()->load_worker_tokens(QString());
        } else if (step == closing_box && window) {
            if (const QString text = test::shown_message(window); !text.isEmpty() && told.last() != text)
                told << text;
            if (answers > 0 && openers_reaped(static_cast<int>(workers.size())))
                step = done;
        } else if (step == done && window) {
            if (const QString text = test::shown_message(window); !text.isEmpty() && told.last() != text)
                told << text;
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

// A native save or folder dialog runs an event loop of its own, which takes
// the mouse from the window: this scripted one notes which item of the window
// held the mouse each time it was asked.
class GrabWatchingChooser : public test::ScriptedChooser {
public:
    std::optional<QString> save_file(const QList<shell::FileFilter> &f, const QString &p) override
    {
        note_grabber();
        return ScriptedChooser::save_file(f, p);
    }
    std::optional<QString> choose_folder(const QString &start) override
    {
        note_grabber();
        return ScriptedChooser::choose_folder(start);
    }

    std::vector<std::string> grabbers;

private:
    void note_grabber()
    {
        QQuickWindow *window = test::main_window();
        QQuickItem *grabber = window ? window->mouseGrabberItem() : nullptr;
        grabbers.push_back(grabber ? grabber->objectName().toStdString() : "");
    }
};

struct MultiReportCase {
    const char *name;
    const char *button;
    bool joint;
};

void PrintTo(const MultiReportCase &c, std::ostream *os)
{
    *os << c.name;
}

class MultiReportBoxTest : public ProgramTest, public ::testing::WithParamInterface<MultiReportCase> { };

// The user ticks a worker in the multi-worker dialog, whose buttons lie over
// the preview table, and saves: the box that tells of the report closes with
// one click on OK. A file dialog run while the button's click is still being
// delivered takes the mouse from the window, and the rest of that click went
// to the table under the closed dialog, whose tap handlers then took the
// press on OK from the box.
TEST_P(MultiReportBoxTest, OneClickOnOkClosesTheBox)
{
    const MultiReportCase c = GetParam();
    ASSERT_TRUE(shell::save_settings(db::Settings { false, "Firma", "", "", "", true, true, 15 }, "settings.json"));
    fail_every_opener();
    const QString folder = QDir(dir_.path()).filePath("raporty");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString joint_file = QDir(folder).filePath("zbiorczy.xlsx");
    auto files = std::make_shared<GrabWatchingChooser>();
    files->answers.push_back(c.joint ? joint_file : folder);

    std::string stopped;
    QString shown_before, shown_after;
    bool started = false;
    QTimer poll;
    test::poll_program(poll, [&](UiGlobals &g) {
        QQuickWindow *window = test::main_window();
        if (started || !window)
            return;
        started = true;
        poll.stop();
        // Runs the event loop until `name` is shown, and returns it.
        const auto shown = [&](const QString &name) -> QQuickItem * {
            QQuickItem *found = nullptr;
            spin_until([&] { return (found = test::shown_item_named(window->contentItem(), name)) != nullptr; });
            if (!found && stopped.empty())
                stopped = "never shown: " + name.toStdString();
            return found;
        };
        const auto click = [&](const QString &name) {
            if (QQuickItem *item = shown(name)) {
                // Where the layouts have placed it.
                QCoreApplication::processEvents();
                test::click(item);
                QCoreApplication::processEvents();
            }
        };
        g.workers_data()->add_worker("Anna", "Nowak", "", "");
        spin_until([&] { return g.reports_data()->report_worker_names()->items().contains("Anna Nowak"); });
        click("nav_reports");
        // Entering the page leaves no device type chosen, for which no report is written.
        g.reports_data()->set_report_device_type(720);
        click("multi_button");
        click("worker_row_0");
        click(c.button);
        if (shown("message_box_ok")) {
            shown_before = test::shown_message(window);
            click("message_box_ok");
            // A second box would come before these: the database worker's
            // messages before its answer, the opener's end once it is reaped.
            int answered = 0;
            const QObject counting;
            QObject::connect(
                g.events_data()->worker_tokens(), &QAbstractItemModel::modelReset, &counting, [&] { ++answered; });
            g.events_data()->load_worker_tokens(QString());
            if (!spin_until([&] { return answered > 0 && openers_reaped(1); }) && stopped.empty())
                stopped = "the database worker did not answer, or the opener was not reaped";
            shown_after = test::shown_message(window);
        }
        window->close();
    });
    EXPECT_EQ(run_program(files, 30000), 0);
    EXPECT_EQ(stopped, "");
    EXPECT_EQ(files->grabbers, std::vector<std::string> { "" })
        << "the file dialog is asked for once the click is delivered";
    const QStringList written = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(' ').toStdString();
    EXPECT_EQ(shown_before.toStdString(),
        QStringLiteral("Raport zapisano w pliku %1, ale nie udało się go otworzyć.")
            .arg(QDir(folder).filePath(written.first()))
            .toStdString());
    EXPECT_EQ(shown_after.toStdString(), "") << "one click on OK closes the box";
}

INSTANTIATE_TEST_SUITE_P(Reports, MultiReportBoxTest,
    ::testing::Values(
        MultiReportCase { "Joint", "joint_button", true }, MultiReportCase { "Separate", "separate_button", false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
