/*
 * Builds the program's window and runs it, and gives the logic one place to reach the UI globals.
 * create() makes the globals, then the engine, then loads the QML, and returns either a complete
 * window or the reason for failing. run() shows that window and blocks in the event loop. The
 * remaining methods hold no state of their own and forward to window_data or messages.
 */
#include "main_window.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include "message_queue.h"
#include "theme.h"
#include "window_data.h"

// The plugin is linked statically, so it has to be named here; otherwise the linker may drop it
// and its QML types would not be registered.
Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

MainWindow::MainWindow() = default;

MainWindow::~MainWindow()
{
    // The window and its page go before the globals their bindings read.
    engine_.reset();
    globals_.reset();
}

tl::expected<std::unique_ptr<MainWindow>, QString> MainWindow::create()
{
    if (qGuiApp == nullptr)
        return tl::unexpected(QStringLiteral("no GUI application object: the platform is not initialised"));
    // QML singletons find their objects through UiGlobals::instance(), so there can be one set at
    // a time. Checked before the style or anything else is touched, so a refused call leaves the
    // first window as it was.
    if (UiGlobals::exists())
        return tl::unexpected(QStringLiteral("a main window exists already"));

    // The style can be chosen only before the first Quick Controls load.
    if (QQuickStyle::name() != QLatin1String("Fusion"))
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
    Theme::apply_system_scheme();

    std::unique_ptr<MainWindow> w(new MainWindow);
    // Must exist before load(): the QML singletons' create() functions ask UiGlobals::instance()
    // while the window is being built.
    w->globals_ = std::make_unique<UiGlobals>();
    w->engine_ = std::make_unique<QQmlApplicationEngine>();
    // Our modules keep their qmldir at qrc:/<URI>/; without this, an import
    // finds only their C++ types, not their QML components.
    w->engine_->addImportPath(QStringLiteral("qrc:/"));

    QStringList problems;
    QObject::connect(w->engine_.get(), &QQmlEngine::warnings, w.get(), [&problems](const QList<QQmlError> &list) {
        for (const QQmlError &e : list)
            problems << e.toString();
    });
    w->engine_->load(QUrl(QStringLiteral("qrc:/AppWindow/MainWindow.qml")));
    // The handler writes to the local `problems`; left connected, a later warning would use the
    // list after create() has returned.
    QObject::disconnect(w->engine_.get(), &QQmlEngine::warnings, w.get(), nullptr);

    const QList<QObject *> roots = w->engine_->rootObjects();
    // A local qrc URL loads synchronously, so the root is there already. Only the first root
    // counts, and the cast gives null when it is not a window.
    w->window_ = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (w->window_ == nullptr) {
        return tl::unexpected(QStringLiteral("the main window could not be created: %1")
                                  .arg(problems.isEmpty() ? QStringLiteral("no window") : problems.join('\n')));
    }
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/AppWindow/icons/app.ico")));
    return w;
}

QQuickWindow *MainWindow::window() const
{
    return window_.data();
}

tl::expected<void, QString> MainWindow::run()
{
    if (window_ == nullptr)
        return tl::unexpected(QStringLiteral("the main window is gone"));
    window_->show();
    const int status = QGuiApplication::exec();
    // window_ is a QPointer and turns null if the window was deleted while the loop ran.
    if (window_ != nullptr)
        window_->hide();
    // Only exit code 0 counts as a normal end; after exit(3) the caller gets the text with status
    // 3.
    if (status != 0)
        return tl::unexpected(QStringLiteral("the event loop ended with status %1").arg(status));
    return {};
}

Page::Value MainWindow::current_page() const
{
    // The cast checks nothing, so window_data has to hold one of the Page values, 0 to 5.
    return static_cast<Page::Value>(window_data()->current_page());
}

int MainWindow::connected_devices() const
{
    return window_data()->connected_devices();
}

void MainWindow::set_connected_devices(int count)
{
    window_data()->set_connected_devices(count);
}

bool MainWindow::register_polling() const
{
    return window_data()->register_polling();
}

void MainWindow::on_page_changed(std::function<void(Page::Value)> handler)
{
    window_data()->on_page_changed(std::move(handler));
}

void MainWindow::on_request_registers(std::function<void()> handler)
{
    window_data()->on_request_registers(std::move(handler));
}

void MainWindow::on_request_events(std::function<void()> handler)
{
    window_data()->on_request_events(std::move(handler));
}

void MainWindow::on_save_device_events(std::function<void()> handler)
{
    window_data()->on_save_device_events(std::move(handler));
}

void MainWindow::invoke_events_downloaded()
{
    window_data()->events_downloaded();
}

void MainWindow::invoke_close_download_dialog()
{
    window_data()->close_download_dialog();
}

void MainWindow::invoke_show_download_dialog()
{
    window_data()->show_download_dialog();
}

void MainWindow::invoke_show_new_token(const QString &token)
{
    window_data()->show_new_token(token);
}

void MainWindow::invoke_open_assign_new_token_dialog()
{
    window_data()->open_assign_new_token_dialog();
}

void MainWindow::invoke_resume_polling()
{
    window_data()->resume_polling();
}

void MainWindow::invoke_show_update_popup()
{
    window_data()->show_update_popup();
}

void MainWindow::show_message(const QString &text)
{
    messages()->tell(text);
}
