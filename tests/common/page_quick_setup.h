#pragma once
// The setup every QML test runner shares: the Fusion style and the light
// palette, a fresh set of UI globals per test file, and one recording object
// the cases reach as a context property. Any QML warning ends the run as a
// failure. A runner derives from it with the recorder it needs and passes
// the result to QUICK_TEST_MAIN_WITH_SETUP.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QQmlEngine;
class UiGlobals;

class PageQuickSetup : public QObject {
    Q_OBJECT

public:
    using MakeRecorder = std::function<std::unique_ptr<QObject>(UiGlobals &)>;
    PageQuickSetup(QString context_name, MakeRecorder make_recorder);
    ~PageQuickSetup() override;

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);
    void cleanupTestCase();

private:
    QString context_name_;
    MakeRecorder make_recorder_;
    std::unique_ptr<UiGlobals> globals_;
    std::unique_ptr<QObject> recorder_;
};

// The usual runner: `Probe(UiGlobals &)` recorded as "probe".
template <typename Probe> class ProbeQuickSetup : public PageQuickSetup {
public:
    ProbeQuickSetup()
        : PageQuickSetup(QStringLiteral("probe"), [](UiGlobals &g) { return std::make_unique<Probe>(g); })
    {
    }
};
