// The devices page and the window's popups wired to the real shell and the
// real workers: a simulated recorder behind the HID interface, the loopback
// update server, a temporary tlg.db. Each test file gets all of it afresh.
// Any QML warning fails the run.

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "devices_rig.h"
#include "qml_warnings.h"
#include "theme.h"
#include "ui_globals.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        QGuiApplication::setPalette(Theme::light_palette());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        test::fail_on_qml_warnings();
        // The modules are built in; in this Qt their qmldir files sit under qrc:/.
        engine->addImportPath(QStringLiteral("qrc:/"));
        stop();
        globals_ = std::make_unique<UiGlobals>();
        rig_ = std::make_unique<DevicesRig>(*globals_);
        if (!rig_->error().isEmpty()) {
            std::fprintf(stderr, "FAIL: the rig did not start: %s\n", qPrintable(rig_->error()));
            std::abort();
        }
        engine->rootContext()->setContextProperty(QStringLiteral("rig"), rig_.get());
    }

    void cleanupTestCase() { stop(); }

private:
    void stop()
    {
        // The handlers hold senders of the workers' queues: the globals go
        // first, so the rig's workers can end.
        globals_.reset();
        rig_.reset();
    }

    std::unique_ptr<UiGlobals> globals_;
    std::unique_ptr<DevicesRig> rig_;
};

QUICK_TEST_MAIN_WITH_SETUP(tlg_devices_e2e, Setup)

#include "e2e_main.moc"
