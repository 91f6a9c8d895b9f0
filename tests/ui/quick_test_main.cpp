// Runs the QML test cases against one fresh set of UI globals per test file.
// Warnings fail: every TestCase's init() calls failOnWarning(/.?/), and the
// handler below ends the run on a warning that QtTest's own handler does not
// see (it takes over only once the first TestCase runs).

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "call_log.h"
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
        // Every test file starts from freshly created globals.
        QGuiApplication::setPalette(Theme::light_palette());
        log_.reset();
        globals_.reset();
        globals_ = std::make_unique<UiGlobals>();
        log_ = std::make_unique<CallLog>(*globals_);
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->rootContext()->setContextProperty(QStringLiteral("call_log"), log_.get());
    }

    void cleanupTestCase()
    {
        log_.reset();
        globals_.reset();
    }

private:
    std::unique_ptr<UiGlobals> globals_;
    std::unique_ptr<CallLog> log_;
};

QUICK_TEST_MAIN_WITH_SETUP(tlg_ui, Setup)

#include "quick_test_main.moc"
