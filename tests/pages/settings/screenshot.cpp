// Grabs the window on the settings page: each category, and the "System"
// category in each state of the application update, in the light and the
// dark look:
//   tlg_settings_screenshot <folder>
// Run it under Xvfb for the GL scene graph.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "app_update_data.h"
#include "main_window.h"
#include "settings_data.h"
#include "theme.h"
#include "window_data.h"

namespace {

struct UpdateState {
    bool checking = false;
    bool available = false;
    bool downloading = false;
    bool downloaded = false;
    int progress = 0;
    const char *status = "";
};

struct Shot {
    QString name;
    int tab;
    UpdateState update;
    bool rebuilt = false; // the page built afresh after another page, in the look chosen meanwhile
};

void put_update(AppUpdateData *u, const UpdateState &s)
{
    u->set_checking(s.checking);
    u->set_update_available(s.available);
    u->set_new_version(s.available ? QStringLiteral("4.1.0") : QString());
    u->set_downloading(s.downloading);
    u->set_downloaded(s.downloaded);
    u->set_download_progress(s.progress);
    u->set_status_text(QString::fromUtf8(s.status));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = app.arguments().value(1, QStringLiteral("."));
    auto made = MainWindow::create();
    if (!made) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(made.error()));
        return 1;
    }
    MainWindow &w = **made;
    SettingsData *s = w.settings_data();
    s->set_auto_update(true);
    s->set_count_break(true);
    s->set_count_remote(false);
    s->set_break_time(15);
    s->set_company_name(QStringLiteral("Zakład Mechaniczny Nowak"));
    s->set_company_addr(QStringLiteral("ul. Polna 12, 90-001 Łódź"));
    s->set_company_tin(QString());
    s->set_worker_count(30);
    s->set_token_count(42);
    s->set_event_count(1874);
    s->set_last_event_text(QStringLiteral("2026-03-14 16:05"));
    w.app_update_data()->set_app_version(QStringLiteral("4.0.1"));
    w.window_data()->set_current_page(Page::Settings);
    w.window()->show();

    const std::vector<Shot> shots {
        { QStringLiteral("system"), 0, {} },
        { QStringLiteral("system_checking"), 0, { true, false, false, false, 0, "" } },
        { QStringLiteral("system_available"), 0, { false, true, false, false, 0, "" } },
        { QStringLiteral("system_downloading"), 0, { false, true, true, false, 42, "" } },
        { QStringLiteral("system_failed"), 0,
            { false, true, false, false, 63,
                "Pobieranie nie powiodlo sie: Weryfikacja sumy kontrolnej nie powiodla sie" } },
        { QStringLiteral("system_downloaded"), 0, { false, true, false, true, 100, "" } },
        { QStringLiteral("break_rules"), 1, {} },
        { QStringLiteral("company"), 2, {} },
        { QStringLiteral("about"), 3, {} },
        { QStringLiteral("system_rebuilt"), 0, {}, true },
    };
    int status = 0;
    std::size_t next = 0;
    std::function<void()> step = [&] {
        if (next == shots.size() * 2) {
            w.window()->close();
            return;
        }
        const Shot &shot = shots[next / 2];
        const bool dark = next % 2 == 1;
        ++next;
        if (shot.rebuilt)
            w.window_data()->set_current_page(Page::Workers);
        w.theme()->use_dark_scheme(dark);
        w.window_data()->set_current_page(Page::Settings);
        put_update(w.app_update_data(), shot.update);
        QQuickItem *page = w.window()->findChild<QQuickItem *>(QStringLiteral("settings_page"));
        if (page == nullptr) {
            std::fprintf(stderr, "Error: the settings page is not shown\n");
            status = 1;
            w.window()->close();
            return;
        }
        page->setProperty("current_tab", shot.tab);
        QTimer::singleShot(400, [&, shot, dark] {
            const QString file = QStringLiteral("settings_%1_%2.png").arg(shot.name, dark ? "dark" : "light");
            if (!w.window()->grabWindow().save(QDir(folder).filePath(file)))
                status = 1;
            QTimer::singleShot(100, step);
        });
    };
    QTimer::singleShot(800, step);
    auto ran = w.run();
    return ran ? status : 1;
}
