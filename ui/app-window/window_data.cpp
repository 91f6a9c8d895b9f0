/*
 * Keeps the window's own state: the current page, the count of connected devices and the timer for
 * register polling. Both polling setters store their value and then go through apply_timer_rule(),
 * the one place that starts or stops the timer. The download and new-token dialogs are only
 * requested by signal, and showing either pauses polling. Page and dialog names are turned into
 * resource URLs, with a placeholder when the file is absent.
 */
#include "window_data.h"

#include <QFile>

#include "device_link_data.h"
#include "property_helpers.h"
#include "ui_globals.h"

WindowData::WindowData(DeviceLinkData *link, QObject *parent)
    : QObject(parent)
    , link_(link)
{
    connect(&timer_, &QTimer::timeout, this, &WindowData::timer_tick);
    // The register timer runs from the window's creation.
    apply_timer_rule();
}

WindowData *WindowData::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().window_data());
}

void WindowData::set_current_page(int page)
{
    // A number that is no page is dropped, leaving the current page as it was.
    if (!Page::is_valid(page))
        return;
    if (ui::assign(current_page_, page))
        emit current_page_changed();
}

void WindowData::set_connected_devices(int count)
{
    if (ui::assign(connected_devices_, count))
        emit connected_devices_changed();
}

void WindowData::set_register_polling(bool running)
{
    const bool changed = ui::assign(register_polling_, running);
    // Applied before the signal, so a handler finds the timer already in its new state.
    apply_timer_rule();
    if (changed)
        emit register_polling_changed();
}

void WindowData::set_register_interval(int ms)
{
    // A zero interval would make QTimer fire on every pass of the event loop.
    if (ms <= 0)
        return;
    const bool changed = ui::assign(register_interval_, ms);
    apply_timer_rule();
    if (changed)
        emit register_interval_changed();
}

void WindowData::apply_timer_rule()
{
    if (!register_polling_) {
        timer_.stop();
        return;
    }
    // Already ticking at this interval: keep the phase.
    if (timer_.isActive() && timer_.interval() == register_interval_)
        return;
    // Starting a running timer restarts its count: going from 1000 to 500 ms, 400 ms after a tick,
    // puts the next tick 500 ms from now.
    timer_.start(register_interval_);
}

void WindowData::page_changed(int page)
{
    // Only tells the registered handler; current_page_ changes through set_current_page().
    if (Page::is_valid(page))
        page_changed_(static_cast<Page::Value>(page));
}

void WindowData::show_download_dialog()
{
    emit download_dialog_requested();
    set_register_polling(false);
}

void WindowData::close_download_dialog()
{
    emit download_dialog_close_requested();
    set_register_polling(true);
}

void WindowData::show_new_token(const QString &token)
{
    // The dialog shows the number from its first frame.
    if (link_ != nullptr)
        link_->set_new_token(token);
    // Polling stays off until set_register_polling(true) is called; nothing here resumes it.
    set_register_polling(false);
    emit new_token_dialog_requested();
}

QString WindowData::page_module_name(Page::Value page)
{
    switch (page) {
    case Page::Workers:
        return QStringLiteral("Workers");
    case Page::Tokens:
        return QStringLiteral("Tokens");
    case Page::Events:
        return QStringLiteral("Events");
    case Page::Devices:
        return QStringLiteral("Devices");
    case Page::Reports:
        return QStringLiteral("Reports");
    case Page::Settings:
        return QStringLiteral("Settings");
    }
    return {};
}

QUrl WindowData::page_source(int page) const
{
    if (Page::is_valid(page)) {
        const QString name = page_module_name(static_cast<Page::Value>(page));
        // Both %1 take the same name, so Workers gives /Pages/Workers/WorkersPage.qml. QFile wants
        // the resource path with a leading colon, QUrl with the qrc scheme.
        const QString path = QStringLiteral("/Pages/%1/%1Page.qml").arg(name);
        if (QFile::exists(QLatin1Char(':') + path))
            return QUrl(QStringLiteral("qrc:") + path);
    }
    return QUrl(QStringLiteral("qrc:/AppWindow/PagePlaceholder.qml"));
}

void WindowData::page_failed(const QUrl &source, const QString &reason) const
{
    // qFatal ends the program, so a page that fails to load is never skipped.
    qFatal("page %s cannot be created: %s", qPrintable(source.toString()), qPrintable(reason));
}

QUrl WindowData::root_dialog_source(const QString &name) const
{
    const QString path = QStringLiteral("/Pages/Tokens/%1.qml").arg(name);
    if (QFile::exists(QLatin1Char(':') + path))
        return QUrl(QStringLiteral("qrc:") + path);
    return QUrl(QStringLiteral("qrc:/AppWindow/RootDialogPlaceholder.qml"));
}
