// The tokens page and the new-card popups wired to the real shell, the real
// database worker on a temporary tlg.db and the real recorder worker talking
// to a simulated recorder in process: what the dialogs send must come back
// in the tables through the database worker's snapshot, and a card swiped at
// the recorder must reach the popup through the register polling. Any QML
// warning fails the run.

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "common/channel.h"
#include "db/db_worker.h"
#include "main/db_results.h"
#include "main/device_status.h"
#include "main/handlers.h"
#include "main/ui_gate.h"
#include "main/ui_ref.h"
#include "qml_warnings.h"
#include "sim_hid.h"
#include "theme.h"
#include "ui_globals.h"
#include "usb/usb_worker.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

// The simulated recorder, for the QML side.
class Recorder : public QObject {
    Q_OBJECT

public:
    explicit Recorder(std::shared_ptr<sim::RecorderSim> sim)
        : sim_(std::move(sim))
    {
    }

    // A card laid on the recorder: ten hexadecimal digits.
    Q_INVOKABLE void swipe(const QString &hex)
    {
        std::array<std::uint8_t, 5> card {};
        for (std::size_t i = 0; i < card.size(); ++i)
            card[i] = static_cast<std::uint8_t>(hex.mid(static_cast<qsizetype>(i) * 2, 2).toUInt(nullptr, 16));
        sim_->swipe_card(card);
    }
    // How often the host has read the register block so far.
    Q_INVOKABLE int register_reads() const
    {
        static const std::vector<std::uint8_t> read_block { 0xFC, 0x0B, 0x00, 0x20, 0x00, 0x00, 0x10 };
        const auto frames = sim_->frames();
        return static_cast<int>(std::count_if(frames.begin(), frames.end(), [](const auto &f) {
            return f.size() >= read_block.size() && std::equal(read_block.begin(), read_block.end(), f.begin());
        }));
    }

private:
    std::shared_ptr<sim::RecorderSim> sim_;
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
        auto started = db::start_db_thread(
            db::DbWorkerConfig { path.toStdString(), std::make_shared<shell::DbSink>(gate_, ref, nullptr), nullptr });
        if (!started)
            fail("database worker", started.error());
        db_tx_ = std::make_unique<shell::DbTx>(std::move(started->first));
        db_thread_ = std::move(started->second);

        auto hid = std::make_shared<sim::SimHidBackend>();
        auto sim = hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
        sim->set_model_byte(3);
        usb::UsbWorkerConfig config;
        config.trace_path = dir_.filePath(QStringLiteral("log.txt")).toStdString();
        config.platform.hid = hid;
        config.platform.serial_ports = [] { return std::vector<usb::SerialPortEntry> {}; };
        config.platform.volumes = [] { return std::vector<usb::Volume> {}; };
        config.timings.discovery_pause = std::chrono::milliseconds(20);
        config.timings.after_found = std::chrono::milliseconds(1);
        config.timings.hid_wait = std::chrono::milliseconds(50);
        config.timings.read_slice = std::chrono::milliseconds(20);
        auto [update_tx, update_rx] = tlg::channel<update::UpdateCommand>();
        update_rx_ = std::make_unique<tlg::Receiver<update::UpdateCommand>>(std::move(update_rx));
        auto usb_started
            = usb::start_usb_worker(std::make_shared<shell::UsbSink>(gate_, ref), update_tx, std::move(config));
        if (!usb_started)
            fail("recorder worker", usb_started.error());
        usb_.emplace(std::move(*usb_started));

        shell::HandlerServices services { ref, nullptr,
            [] {
                return tlg::Date { 15, 12, 2026 };
            },
            nullptr, dir_.path() };
        shell::register_other_handlers(shell::ui_of(*globals_), services, *db_tx_, usb_->tx);
        recorder_ = std::make_unique<Recorder>(sim);
        engine->rootContext()->setContextProperty(QStringLiteral("recorder"), recorder_.get());
    }

    void cleanupTestCase() { stop(); }

private:
    [[noreturn]] static void fail(const char *what, const std::string &error)
    {
        std::fprintf(stderr, "FAIL: %s: %s\n", what, error.c_str());
        std::abort();
    }

    void stop()
    {
        // Posted results find no globals from here on; the handlers hold
        // senders too, so the queues close only once they are gone.
        alive_.reset();
        recorder_.reset();
        globals_.reset();
        usb_.reset();
        db_tx_.reset();
        if (db_thread_.joinable())
            db_thread_.join();
        if (gate_)
            gate_->close();
        update_rx_.reset();
    }

    QTemporaryDir dir_;
    std::unique_ptr<UiGlobals> globals_;
    std::shared_ptr<int> alive_;
    std::shared_ptr<shell::UiGate> gate_;
    std::unique_ptr<shell::DbTx> db_tx_;
    std::thread db_thread_;
    std::optional<usb::UsbWorker> usb_;
    std::unique_ptr<tlg::Receiver<update::UpdateCommand>> update_rx_;
    std::unique_ptr<Recorder> recorder_;
};

QUICK_TEST_MAIN_WITH_SETUP(tlg_tokens_e2e, Setup)

#include "e2e_main.moc"
