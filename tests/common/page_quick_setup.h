#pragma once
// The setup every QML test runner shares: the Fusion style and the light
// palette, a fresh set of UI globals per test file, and one recording object
// the cases reach as a context property. Any QML warning ends the run as a
// failure. A runner derives from it with the recorder it needs and passes
// the result to QUICK_TEST_MAIN_WITH_SETUP; a page's runners are declared
// with tlg_add_page_tests (tests/pages/CMakeLists.txt).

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
    // A recorder goes before the globals it holds on to; a rig whose workers'
    // queues stay open while the globals' handlers hold senders goes after.
    enum class Drop { recorder_first, globals_first };
    PageQuickSetup(QString context_name, MakeRecorder make_recorder, Drop drop = Drop::recorder_first);
    ~PageQuickSetup() override;

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);
    void cleanupTestCase();

private:
    void drop();
    QString context_name_;
    MakeRecorder make_recorder_;
    Drop drop_;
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
