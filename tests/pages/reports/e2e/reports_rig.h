#pragma once
// The reports page wired to the real shell, the real database worker and
// the real report engine on a tlg.db holding three months of events. The
// file dialogs are scripted and the system opener is recorded; the QML side
// reads the written files back (PDF through pdftotext, XLSX as a zip). The
// cases reach it as "backend".

#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantList>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <SQLiteCpp/Database.h>

#include "main/file_chooser.h"
#include "shell_rig.h"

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

// What the QML side scripts and inspects.
class ReportsRig : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString dir READ dir CONSTANT)

public:
    explicit ReportsRig(UiGlobals &globals);
    // The temporary folder is removed after the run only once it can be.
    ~ReportsRig() override
    {
        // The worker waits for the register as long as it is held.
        release_register();
        for (const QString &f : locked_)
            make_writable(f);
    }
    QString dir() const { return shell_.folder(); }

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

    // Another program changes tlg.db and keeps it locked until
    // release_register(); the database worker, given a command, then waits
    // to read the register again, and whatever is sent meanwhile waits behind
    // it. False when the lock could not be taken.
    Q_INVOKABLE bool hold_register();
    // Renames a worker's first name in tlg.db, as another program would.
    Q_INVOKABLE void rename_stored(const QString &first_name, const QString &to);
    Q_INVOKABLE void release_register();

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

    std::shared_ptr<ScriptedChooser> chooser_ = std::make_shared<ScriptedChooser>();
    mutable std::mutex mutex_;
    QStringList opened_;
    QStringList notices_;
    QStringList locked_;
    std::unique_ptr<SQLite::Database> register_holder_;
    // Last, so the worker and its report engine have stopped before the rest goes.
    ShellRig shell_;
};
