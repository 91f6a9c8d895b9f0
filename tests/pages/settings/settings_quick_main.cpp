// Runs the settings page's QML test cases, each file against a fresh set of
// UI globals and a probe that records the SettingsData and AppUpdateData
// callbacks. Any warning (a QML error, a failed binding) ends the run as a
// failure.

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "qml_warnings.h"
#include "settings_probe.h"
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
        QGuiApplication::setPalette(Theme::light_palette());
        probe_.reset();
        globals_.reset();
        globals_ = std::make_unique<UiGlobals>();
        probe_ = std::make_unique<SettingsProbe>(*globals_);
        engine->rootContext()->setContextProperty(QStringLiteral("probe"), probe_.get());
    }

    void cleanupTestCase()
    {
        probe_.reset();
        globals_.reset();
    }

private:
    std::unique_ptr<UiGlobals> globals_;
    std::unique_ptr<SettingsProbe> probe_;
};

QUICK_TEST_MAIN_WITH_SETUP(tlg_settings_page, Setup)

#include "settings_quick_main.moc"
