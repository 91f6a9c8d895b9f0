#include "main/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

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

tl::expected<void, QString> save_settings(const db::Settings &settings, const QString &path)
{
    const std::string text = db::write_settings(settings);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return tl::unexpected(file.errorString());
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return tl::unexpected(reason);
    }
    if (!file.commit())
        return tl::unexpected(file.errorString());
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
    // Written beside the target and renamed over it, so a failed copy never destroys the old logo.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return tl::unexpected(QStringLiteral("cannot replace %1: %2").arg(target, file.errorString()));
    if (file.write(bytes->data(), static_cast<qint64>(bytes->size())) != static_cast<qint64>(bytes->size())) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return tl::unexpected(QStringLiteral("cannot replace %1: %2").arg(target, reason));
    }
    if (!file.commit())
        return tl::unexpected(QStringLiteral("cannot replace %1: %2").arg(target, file.errorString()));
    return name;
}

} // namespace shell
