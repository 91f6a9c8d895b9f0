#include "main/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <filesystem>
#include <sys/stat.h>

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

QString settings_temp_path(const QString &path)
{
    return path + QString::fromLatin1(settings_temp_suffix);
}

tl::expected<void, QString> save_settings(const db::Settings &settings, const QString &path)
{
    const std::string target = QFile::encodeName(path).toStdString();
    // One fixed name beside settings.json: whatever an interrupted save left there is replaced, never piled up.
    const std::string temp_name = std::filesystem::path(target).filename().string() + std::string(settings_temp_suffix);
    const auto failed = [&](const tlg::WriteError &error) {
        return tl::unexpected(QStringLiteral("cannot save %1: %2").arg(path, QString::fromStdString(error.message)));
    };
    auto file = tlg::FileReplacement::begin(target, temp_name);
    if (!file)
        return failed(file.error());
    // The replacement keeps the old file's permissions.
    struct stat old { };
    if (::stat(file->target_path().c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(file->descriptor(), old.st_mode & 07777);
    auto saved = file->write(db::write_settings(settings)).and_then([&] { return file->commit(); });
    if (!saved)
        return failed(saved.error());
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
