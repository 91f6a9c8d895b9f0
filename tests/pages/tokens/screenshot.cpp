// Grabs the window on the tokens page with 30 cards, alone, with each of its
// dialogs and with the two new-card popups, in the light and the dark look;
// the page is built again after each change of look, as a page switch does:
//   tlg_tokens_screenshot <folder>
// Run it under Xvfb for the GL scene graph.

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "main_window.h"
#include "page.h"
#include "theme.h"
#include "tokens_data.h"
#include "tokens_probe.h"
#include "ui_globals.h"
#include "window_data.h"

namespace {

enum class Open { nothing, add, add_refused, assign, assign_refused, remove, new_card, assign_new_card };

struct Shot {
    QString name;
    Open open;
};

// Opens what the shot shows; the page is the tokens page shown now.
void open(MainWindow &w, QQuickItem *page, Open what)
{
    QVariant dialog;
    switch (what) {
    case Open::nothing:
        return;
    case Open::add:
    case Open::add_refused:
        QMetaObject::invokeMethod(page, "open_add_dialog", Q_RETURN_ARG(QVariant, dialog));
        break;
    case Open::assign:
    case Open::assign_refused:
        QMetaObject::invokeMethod(page, "assign_or_unassign", Q_RETURN_ARG(QVariant, dialog));
        break;
    case Open::remove:
        QMetaObject::invokeMethod(page, "open_delete_dialog", Q_RETURN_ARG(QVariant, dialog));
        break;
    case Open::new_card:
        w.window_data()->show_new_token(QStringLiteral("04A1B2C30D"));
        return;
    case Open::assign_new_card:
        w.window_data()->open_assign_new_token_dialog();
        return;
    }
    if (what == Open::add_refused || what == Open::assign_refused)
        QMetaObject::invokeMethod(dialog.value<QObject *>(), "confirm");
}

void close_all(QObject *root, QQuickItem *page)
{
    for (const char *slot : { "add_dialog", "assign_dialog", "delete_dialog" }) {
        if (QObject *d = page ? page->property(slot).value<QObject *>() : nullptr)
            QMetaObject::invokeMethod(d, "close");
    }
    for (const char *slot : { "new_token_slot", "assign_new_token_slot" }) {
        if (QObject *s = root->property(slot).value<QObject *>())
            QMetaObject::invokeMethod(s, "close");
    }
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
    TokensProbe probe(UiGlobals::instance());
    probe.load_generated(30);
    probe.load_names({ QStringLiteral("Jan Kowalski"), QStringLiteral("Anna Nowak"), QStringLiteral("Łukasz Żak") });
    w.window()->show();

    const std::vector<Shot> shots { { QStringLiteral("page"), Open::nothing }, { QStringLiteral("add"), Open::add },
        { QStringLiteral("add_refused"), Open::add_refused }, { QStringLiteral("assign"), Open::assign },
        { QStringLiteral("assign_refused"), Open::assign_refused }, { QStringLiteral("delete"), Open::remove },
        { QStringLiteral("new_card"), Open::new_card }, { QStringLiteral("assign_new_card"), Open::assign_new_card } };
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
        w.theme()->use_dark_scheme(dark);
        // Another page and back: the tokens page is built afresh in this look
        // (the old one is gone once the event loop has run).
        w.window_data()->set_current_page(Page::Workers);
        QTimer::singleShot(100, [&, shot, dark] {
            w.window_data()->set_current_page(Page::Tokens);
            QQuickItem *page = w.window()->findChild<QQuickItem *>(QStringLiteral("tokens_page"));
            if (page == nullptr) {
                std::fprintf(stderr, "Error: the tokens page is not shown\n");
                status = 1;
                w.window()->close();
                return;
            }
            // The third card has no worker, so the assign button opens its dialog.
            w.tokens_data()->set_selected_token_index(2);
            open(w, page, shot.open);
            QTimer::singleShot(400, [&, shot, dark, page = QPointer<QQuickItem>(page)] {
                const QString file = QStringLiteral("tokens_%1_%2.png").arg(shot.name, dark ? "dark" : "light");
                if (!w.window()->grabWindow().save(QDir(folder).filePath(file)))
                    status = 1;
                close_all(w.window(), page);
                QTimer::singleShot(100, step);
            });
        });
    };
    QTimer::singleShot(800, step);
    auto ran = w.run();
    return ran ? status : 1;
}
