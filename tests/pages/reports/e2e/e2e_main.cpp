// The reports page wired to the real shell, the real database worker and
// the real report engine on a tlg.db holding three months of events. The
// file dialogs are scripted and the system opener is recorded; the QML side
// reads the written files back (PDF through pdftotext, XLSX as a zip).
// Any QML warning fails the run.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "common/channel.h"
#include "common/logging.h"
#include "db/db_worker.h"
#include "db/schema.h"
#include "main/db_results.h"
#include "main/file_chooser.h"
#include "main/handlers.h"
#include "main/ui_gate.h"
#include "main/ui_ref.h"
#include "qml_warnings.h"
#include "report/report_engine_impl.h"
#include "theme.h"
#include "ui_globals.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

namespace {

// The register: three workers with a card each and a working day on every
// weekday of January to March 2025, a worker without events, and one whose
// first name has a blank (the report looks workers up by the first two words
// of the display name, so that report fails).
void seed(const QString &path)
{
    auto opened = db::open_connection(path.toStdString());
    if (!opened || !db::create_schema(**opened)) {
        std::fprintf(stderr, "FAIL: cannot create %s\n", qPrintable(path));
        std::abort();
    }
    SQLite::Database &db = **opened;
    db.exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:01', 'Brama', 720)");
    const char *workers[][2] = { { "Jan", "Kowalski" }, { "Anna", "Nowak" }, { "Piotr", "Zieliński" },
        { "Ewa", "Bezzdarzeń" }, { "Anna Maria", "Wiśniewska" } };
    for (const auto &w : workers) {
        SQLite::Statement add(db,
            "INSERT INTO workers (first_name, last_name, position, department) "
            "VALUES (?1, ?2, 'Operator', 'Produkcja')");
        add.bind(1, w[0]);
        add.bind(2, w[1]);
        add.exec();
    }
    SQLite::Transaction tx(db);
    SQLite::Statement card(db, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
    SQLite::Statement event(db,
        "INSERT INTO events (card_id, worker_id, device_id, occurred_at, event_type, "
        "event_marker, event_source) VALUES (?1, ?2, 1, ?3, 'RFID', ?4, 'USB')");
    using namespace std::chrono;
    for (const int worker : { 1, 2, 3, 5 }) {
        card.bind(1, "04A1B2C3D" + std::to_string(worker));
        card.bind(2, worker);
        card.exec();
        card.reset();
        const std::int64_t card_id = db.getLastInsertRowid();
        for (sys_days d = sys_days(year(2025) / January / 1); d <= sys_days(year(2025) / March / 31); d += days(1)) {
            if (weekday(d) == Saturday || weekday(d) == Sunday)
                continue;
            const year_month_day ymd(d);
            char day[16];
            std::snprintf(day, sizeof day, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
            // An hour later for each next worker, so their reports differ.
            const int shift = worker == 5 ? 0 : worker - 1;
            const struct {
                int hour, minute;
                const char *marker;
            } readings[] = { { 7, 0, "Start" }, { 11, 0, "Break" }, { 11, 20, "Start" }, { 15, 20, "Stop" } };
            for (const auto &r : readings) {
                char at[32];
                std::snprintf(at, sizeof at, "%sT%02d:%02d:00Z", day, r.hour + shift, r.minute);
                event.bind(1, card_id);
                event.bind(2, worker);
                event.bind(3, at);
                event.bind(4, r.marker);
                event.exec();
                event.reset();
            }
        }
    }
    tx.commit();
}

// Answers the file dialogs as the test script says, and notes each question.
class ScriptedChooser final : public shell::FileChooser {
public:
    std::optional<QString> open_file(const QList<shell::FileFilter> &, const QString &) override { return {}; }
    std::optional<QString> save_file(const QList<shell::FileFilter> &filters, const QString &proposed) override
    {
        QStringList names;
        for (const auto &f : filters)
            names << f.name + QStringLiteral(" (") + f.extensions.join(QLatin1Char(' ')) + QLatin1Char(')');
        questions.append(QVariant(QVariantList { QStringLiteral("save"), proposed, names }));
        return answer(save_answer);
    }
    std::optional<QString> choose_folder(const QString &start) override
    {
        questions.append(QVariant(QVariantList { QStringLiteral("folder"), start, QStringList() }));
        return answer(folder_answer);
    }

    QString save_answer; // empty: the user cancels
    QString folder_answer;
    QVariantList questions;

private:
    static std::optional<QString> answer(const QString &a)
    {
        if (a.isEmpty())
            return std::nullopt;
        return a;
    }
};

} // namespace

// What the QML side scripts and inspects.
class Backend : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString dir READ dir CONSTANT)

public:
    Backend(QString dir, std::shared_ptr<ScriptedChooser> chooser)
        : dir_(std::move(dir))
        , chooser_(std::move(chooser))
    {
    }
    // The temporary folder is removed after the run only once it can be.
    ~Backend() override
    {
        for (const QString &f : locked_)
            make_writable(f);
    }
    QString dir() const { return dir_; }

    Q_INVOKABLE void answer_save(const QString &path) { chooser_->save_answer = path; }
    Q_INVOKABLE void answer_folder(const QString &path) { chooser_->folder_answer = path; }
    Q_INVOKABLE QVariantList questions() const { return chooser_->questions; }
    // The files the report engine handed to the system opener, in order.
    Q_INVOKABLE QStringList opened() const
    {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    Q_INVOKABLE QStringList notices() const { return notices_; }
    Q_INVOKABLE void clear()
    {
        std::lock_guard lock(mutex_);
        opened_.clear();
        notices_.clear();
        chooser_->questions.clear();
    }

    Q_INVOKABLE bool make_folder(const QString &path) const { return QDir().mkpath(path); }
    Q_INVOKABLE QStringList files_in(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // A folder nobody may create files in, root included (immutable where we
    // may set that, read-only otherwise); false when neither holds.
    Q_INVOKABLE bool make_unwritable(const QString &folder)
    {
        locked_.append(folder);
        set_immutable(folder, true);
        if (!can_create_in(folder))
            return true;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return !can_create_in(folder);
    }
    Q_INVOKABLE void make_writable(const QString &folder) const
    {
        set_immutable(folder, false);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // What kind of file `path` holds, judged by its content: "pdf" when
    // pdftotext reads it, "xlsx" when it is a zip with a workbook, "csv" when
    // it is the report's UTF-8 text, "missing" or "other".
    Q_INVOKABLE QString file_kind(const QString &path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("missing");
        const QByteArray head = f.read(16);
        if (head.startsWith("%PDF-"))
            return pdf_text(path).isEmpty() ? QStringLiteral("other") : QStringLiteral("pdf");
        if (head.startsWith("PK\x03\x04")) {
            const QStringList names = zip_entries(path);
            return names.contains(QStringLiteral("xl/workbook.xml"))
                    && names.contains(QStringLiteral("[Content_Types].xml"))
                ? QStringLiteral("xlsx")
                : QStringLiteral("other");
        }
        if (head.startsWith("\xEF\xBB\xBFPracownik"))
            return QStringLiteral("csv");
        return QStringLiteral("other");
    }
    Q_INVOKABLE QString pdf_text(const QString &path) const
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
            { QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    Q_INVOKABLE QStringList zip_entries(const QString &path) const { return zip_read(path, QString()).first; }
    // One part of a zip (an XLSX's sheet or shared strings) as text.
    Q_INVOKABLE QString zip_part(const QString &path, const QString &name) const
    {
        return QString::fromUtf8(zip_read(path, name).second);
    }
    // The file as text (a leading byte-order mark is not part of it).
    Q_INVOKABLE QString text_of(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    void opened_by_engine(const std::string &path)
    {
        std::lock_guard lock(mutex_);
        opened_.append(QString::fromStdString(path));
    }
    void notice(const QString &text) { notices_.append(text); }

private:
    static bool can_create_in(const QString &folder)
    {
        QFile probe(QDir(folder).filePath(QStringLiteral(".probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.close();
        probe.remove();
        return true;
    }
    static void set_immutable(const QString &folder, bool on)
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    static std::pair<QStringList, QByteArray> zip_read(const QString &path, const QString &wanted)
    {
        std::pair<QStringList, QByteArray> out;
        archive *a = archive_read_new();
        archive_read_support_format_zip(a);
        if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 16384) == ARCHIVE_OK) {
            archive_entry *entry = nullptr;
            while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
                const QString name = QString::fromUtf8(archive_entry_pathname(entry));
                out.first.append(name);
                if (name != wanted)
                    continue;
                char buffer[16384];
                la_ssize_t n = 0;
                while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
                    out.second.append(buffer, static_cast<qsizetype>(n));
            }
        }
        archive_read_free(a);
        return out;
    }

    QString dir_;
    std::shared_ptr<ScriptedChooser> chooser_;
    mutable std::mutex mutex_;
    QStringList opened_;
    QStringList notices_;
    QStringList locked_;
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
        // The program's log lines go to the test's output, for a failure's story.
        tlg::logging::install({ std::make_shared<spdlog::sinks::stderr_sink_mt>() });
        const QString path = dir_.filePath(QStringLiteral("tlg.db"));
        QFile::remove(path);
        seed(path);
        globals_ = std::make_unique<UiGlobals>();
        alive_ = std::make_shared<int>(0);
        gate_ = std::make_shared<shell::UiGate>();
        auto chooser = std::make_shared<ScriptedChooser>();
        backend_ = std::make_unique<Backend>(dir_.path(), chooser);
        const shell::UiRef ref = shell::weak_ui(*globals_, alive_);
        Backend *backend = backend_.get();
        const shell::ErrorNotice notice = [backend](const QString &text) { backend->notice(text); };
        report::EngineOptions engine_options;
        // The engine calls it on the database worker's thread.
        engine_options.opener = [backend](const std::string &file) { backend->opened_by_engine(file); };
        engine_options.typesetting.root_dir = dir_.path().toStdString();
        engine_options.typesetting.package_cache_dir = dir_.filePath(QStringLiteral("packages")).toStdString();
        auto started = db::start_db_thread(db::DbWorkerConfig { path.toStdString(),
            std::make_shared<shell::DbSink>(gate_, ref, notice), report::make_report_engine(engine_options) });
        if (!started) {
            std::fprintf(stderr, "FAIL: database worker: %s\n", started.error().c_str());
            std::abort();
        }
        db_tx_ = std::make_unique<shell::DbTx>(std::move(started->first));
        db_thread_ = std::move(started->second);
        auto [usb_tx, usb_rx] = tlg::channel<usb::UsbCommand>();
        usb_rx_ = std::make_unique<tlg::Receiver<usb::UsbCommand>>(std::move(usb_rx));
        shell::HandlerServices services { ref, chooser, [] { return tlg::Date { 15, 3, 2025 }; }, notice, dir_.path() };
        shell::register_other_handlers(shell::ui_of(*globals_), services, *db_tx_, usb_tx);
        engine->rootContext()->setContextProperty(QStringLiteral("backend"), backend_.get());
    }

    void cleanupTestCase() { stop(); }

private:
    void stop()
    {
        // Posted results find no globals from here on; the handlers hold
        // senders too, so the worker's queue closes only once they are gone.
        alive_.reset();
        globals_.reset();
        db_tx_.reset();
        if (db_thread_.joinable())
            db_thread_.join();
        if (gate_)
            gate_->close();
        usb_rx_.reset();
        backend_.reset();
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

QUICK_TEST_MAIN_WITH_SETUP(tlg_reports_e2e, Setup)

#include "e2e_main.moc"
