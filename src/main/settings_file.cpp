#include "main/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace shell {

db::Settings load_settings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Invalid UTF-8 counts as an empty text, which the reader refuses.
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder(bytes));
    if (decoder.hasError())
        return {};
    auto read = db::read_settings(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!read)
        return {};
    return *read;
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
    // Copy beside the target first so a failed copy never destroys the old logo.
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    if (!QFile::copy(picked, temp))
        return tl::unexpected(QStringLiteral("cannot copy %1").arg(picked));
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return tl::unexpected(QStringLiteral("cannot replace %1").arg(target));
    }
    return name;
}

} // namespace shell
