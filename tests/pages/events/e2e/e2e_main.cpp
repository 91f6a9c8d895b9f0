// The events page wired to the real shell and the real database worker on a
// temporary tlg.db: what the page and its dialogs send must come back in the
// table through the worker's snapshot. Any QML warning fails the run.

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "common/channel.h"
#include "db/db_worker.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main/ui_gate.h"
#include "main/ui_ref.h"
#include "qml_warnings.h"
#include "theme.h"
#include "ui_globals.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

// What a recorder download stores, and the failures shown to the user.
class Backend : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList notices READ notices NOTIFY notices_changed)

public:
    explicit Backend(shell::DbTx db_tx)
        : db_tx_(std::move(db_tx))
    {
    }
    QStringList notices() const { return notices_; }
    void notice(const QString &text)
    {
        notices_.append(text);
        emit notices_changed();
    }

    // The recorder `mac` of model `model` is registered, then its events
    // arrive as a download would hand them over: each row [stamp, action,
    // kind, token].
    Q_INVOKABLE void record_download(const QString &mac, int model, const QVariantList &rows)
    {
        (void)db_tx_.send(db::AddDevice { mac.toStdString(), model });
        std::vector<tlg::DeviceEventRow> events;
        for (const QVariant &row : rows) {
            const QStringList cells = row.toStringList();
            events.push_back({ cells.value(0).toStdString(), cells.value(1).toStdString(), cells.value(2).toStdString(),
                cells.value(3).toStdString() });
        }
        (void)db_tx_.send(db::SaveDeviceEvents { model, std::move(events), mac.toStdString() });
    }

signals:
    void notices_changed();

private:
    shell::DbTx db_tx_;
    QStringList notices_;
};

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
        alive_ = std::make_shared<int>(0);
        gate_ = std::make_shared<shell::UiGate>();
        const shell::UiRef ref = shell::weak_ui(*globals_, alive_);
        const QString path = dir_.filePath(QStringLiteral("tlg.db"));
        auto notice = [this](const QString &text) {
            if (backend_)
                backend_->notice(text);
        };
        auto started = db::start_db_thread(
            db::DbWorkerConfig { path.toStdString(), std::make_shared<shell::DbSink>(gate_, ref, notice), nullptr });
        if (!started) {
            std::fprintf(stderr, "FAIL: database worker: %s\n", started.error().c_str());
            std::abort();
        }
        db_tx_ = std::make_unique<shell::DbTx>(std::move(started->first));
        db_thread_ = std::move(started->second);
        auto [usb_tx, usb_rx] = tlg::channel<usb::UsbCommand>();
        usb_rx_ = std::make_unique<tlg::Receiver<usb::UsbCommand>>(std::move(usb_rx));
        // Today is 15 January 2025 (UTC) for the period presets and the page selection.
        shell::HandlerServices services { ref, nullptr, [] { return tlg::Date { 15, 1, 2025 }; }, notice, dir_.path() };
        shell::register_other_handlers(shell::ui_of(*globals_), services, *db_tx_, usb_tx);
        backend_ = std::make_unique<Backend>(*db_tx_);
        engine->rootContext()->setContextProperty(QStringLiteral("backend"), backend_.get());
    }

    void cleanupTestCase() { stop(); }

private:
    void stop()
    {
        // Posted results find no globals from here on; the handlers hold
        // senders too, so the worker's queue closes only once they are gone.
        alive_.reset();
        backend_.reset();
        globals_.reset();
        db_tx_.reset();
        if (db_thread_.joinable())
            db_thread_.join();
        if (gate_)
            gate_->close();
        usb_rx_.reset();
    }

    QTemporaryDir dir_;
    std::unique_ptr<UiGlobals> globals_;
    std::shared_ptr<int> alive_;
    std::shared_ptr<shell::UiGate> gate_;
    std::unique_ptr<shell::DbTx> db_tx_;
    std::thread db_thread_;
    std::unique_ptr<tlg::Receiver<usb::UsbCommand>> usb_rx_;
    std::unique_ptr<Backend> backend_;
};

QUICK_TEST_MAIN_WITH_SETUP(tlg_events_e2e, Setup)

#include "e2e_main.moc"
