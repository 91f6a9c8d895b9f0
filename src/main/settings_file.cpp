#include "main/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/regular_file.h"

namespace shell {

db::Settings load_settings(const QString &path)
{
    // A pipe, a device or an oversized file here must not hold up start-up.
    const auto read = tlg::read_regular_file(QFile::encodeName(path).toStdString(), tlg::settings_size_limit);
    if (!read)
        return {};
    const QByteArray bytes = QByteArray::fromStdString(*read);
    // Invalid UTF-8 counts as an empty text, which the reader refuses.
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder(bytes));
    if (decoder.hasError())
        return {};
    auto settings = db::read_settings(*read);
    if (!settings)
        return {};
    return *settings;
}

namespace {

QString errno_text(const char *what, const QString &file)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QString::fromLatin1(what), file, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString settings_temp_path(const QString &path)
{
    return path + QString::fromLatin1(settings_temp_suffix);
}

tl::expected<void, QString> save_settings(const db::Settings &settings, const QString &path)
{
    const std::string text = db::write_settings(settings);
    const QString temp = settings_temp_path(path);
    const QByteArray temp_name = QFile::encodeName(temp);
    const QByteArray target_name = QFile::encodeName(path);
    // One fixed name: whatever an interrupted save left there is replaced, never piled up.
    if (::unlink(temp_name.constData()) != 0 && errno != ENOENT)
        return tl::unexpected(errno_text("cannot remove", temp));
    const int fd = ::open(temp_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return tl::unexpected(errno_text("cannot create", temp));
    const auto fail = [&](const char *what) {
        const QString reason = errno_text(what, temp);
        ::close(fd);
        ::unlink(temp_name.constData());
        return tl::unexpected(reason);
    };
    // The replacement keeps the old file's permissions.
    struct stat old { };
    if (::stat(target_name.constData(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(fd, old.st_mode & 07777);
    if (!tlg::write_all(fd, text.data(), text.size()))
        return fail("cannot write");
    // On disk before the rename, so a crash cannot leave an empty settings.json.
    if (::fsync(fd) != 0)
        return fail("cannot flush");
    if (::close(fd) != 0) {
        const QString reason = errno_text("cannot close", temp);
        ::unlink(temp_name.constData());
        return tl::unexpected(reason);
    }
    if (::rename(temp_name.constData(), target_name.constData()) != 0) {
        const QString reason = errno_text("cannot rename", temp) + QStringLiteral(" (to %1)").arg(path);
        ::unlink(temp_name.constData());
        return tl::unexpected(reason);
    }
    return {};
}

QString picked_extension(const QString &file_path)
{
    const QString name = QFileInfo(file_path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

tl::expected<QString, QString> copy_company_logo(const QString &picked, const QString &target_dir)
{
    const QString ext = picked_extension(picked);
    if (ext.isEmpty())
        return tl::unexpected(QStringLiteral("the picked file has no extension"));
    const QString name = QString::fromLatin1(logo_base_name) + ext;
    const QString target = QDir(target_dir).filePath(name);
    if (QFileInfo(picked).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return tl::unexpected(QStringLiteral("the picked file is the logo copy itself"));
    // Only a regular, non-empty file of bounded size replaces the old logo: a
    // device or an empty file would leave every later PDF without one.
    auto bytes = tlg::read_regular_file(QFile::encodeName(picked).toStdString(), tlg::logo_size_limit);
    if (!bytes)
        return tl::unexpected(QString::fromStdString(bytes.error().message));
    if (bytes->empty())
        return tl::unexpected(QStringLiteral("%1 is empty").arg(picked));
    // Written beside the target under one fixed name and renamed over it, so a failed
    // copy never destroys the old logo and a cut-off one leaves at most that file.
    const auto written = tlg::write_file_replacing(QFile::encodeName(target).toStdString(), *bytes, logo_temp_name);
    if (!written)
        return tl::unexpected(
            QStringLiteral("cannot replace %1: %2").arg(target, QString::fromStdString(written.error().message)));
    return name;
}

} // namespace shell
