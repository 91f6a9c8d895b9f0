/*
 * Sets the style and palette for the application, then gives each QML test file its own globals
 * and recorder: qmlEngineAvailable() drops the previous pair, builds the recorder on the new
 * globals and passes the engine a pointer it does not own.
 */
#include "page_quick_setup.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>

#include "qml_warnings.h"
#include "theme.h"
#include "ui_globals.h"

PageQuickSetup::PageQuickSetup(QString context_name, MakeRecorder make_recorder, Drop drop)
    : context_name_(std::move(context_name))
    , make_recorder_(std::move(make_recorder))
    , drop_(drop)
{
}

PageQuickSetup::~PageQuickSetup() = default;

void PageQuickSetup::applicationAvailable()
{
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QGuiApplication::setPalette(Theme::light_palette());
}

void PageQuickSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    test::fail_on_qml_warnings();
    // The modules are built in; in this Qt their qmldir files sit under qrc:/.
    engine->addImportPath(QStringLiteral("qrc:/"));
    QGuiApplication::setPalette(Theme::light_palette());
    drop();
    globals_ = std::make_unique<UiGlobals>();
    recorder_ = make_recorder_(*globals_);
    engine->rootContext()->setContextProperty(context_name_, recorder_.get());
}

void PageQuickSetup::cleanupTestCase()
{
    drop();
}

void PageQuickSetup::drop()
{
    // With globals_first the second globals_ reset finds null; otherwise recorder_ goes while the
    // globals it was built on still exist.
    if (drop_ == Drop::globals_first)
        globals_.reset();
    recorder_.reset();
    globals_.reset();
}
