// The settings page's scenes for the screenshot tool (common/page_shots.h):
// each category, and the "System" category in each state of the
// application update.

#include <QQuickItem>

#include "app_update_data.h"
#include "main_window.h"
#include "page_shots.h"
#include "settings_data.h"
#include "window_data.h"

namespace {

// The defaults are the idle state with no update known. The scenes fill the members by position,
// so a new member belongs at the end or every scene must be changed with it.
struct UpdateState {
    bool checking = false;
    bool available = false;
    bool downloading = false;
    bool downloaded = false;
    int progress = 0;
    const char *status = "";
};

// Every property is written each time, also those at their defaults, so nothing of the scene
// before shows through.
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

// The category `tab` with the update in state `update`; `rebuilt`: the page
// built afresh after another page, in the look chosen meanwhile.
shots::Scene scene(const char *name, int tab, UpdateState update = {}, bool rebuilt = false)
{
    // The tab and the state are captured by value because the scene runs long after this call has
    // returned. The status is only a pointer, so it must be a string literal or live as long.
    return { QString::fromLatin1(name),
        [tab, update](MainWindow &w, QQuickItem *page) -> QObject * {
            put_update(w.app_update_data(), update);
            page->setProperty("current_tab", tab);
            return nullptr;
        },
        rebuilt };
}

} // namespace

shots::Tool shots::page_tool()
{
    shots::Tool tool;
    tool.name = QStringLiteral("settings");
    tool.page = Page::Settings;
    // Fills in what all scenes share; each scene then sets only the update state and the tab. The
    // fixed figures and date keep the pictures alike from run to run.
    tool.prepare = [](MainWindow &w) -> std::unique_ptr<QObject> {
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
        return nullptr;
    };
    // Read by position, { false, true, true, false, 42, "" } is an update that is available and
    // downloading at 42 percent. The failed scene keeps 63 with downloading off, beside its error
    // text.
    tool.scenes = {
        scene("system", 0),
        scene("system_checking", 0, { true, false, false, false, 0, "" }),
        scene("system_available", 0, { false, true, false, false, 0, "" }),
        scene("system_downloading", 0, { false, true, true, false, 42, "" }),
        scene("system_failed", 0,
            { false, true, false, false, 63,
                "Pobieranie nie powiodlo sie: Weryfikacja sumy kontrolnej nie powiodla sie" }),
        scene("system_downloaded", 0, { false, true, false, true, 100, "" }),
        scene("break_rules", 1),
        scene("company", 2),
        scene("about", 3),
        scene("system_rebuilt", 0, {}, true),
    };
    return tool;
}
