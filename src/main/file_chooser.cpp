/*
 * Puts Qt's file dialogs behind the FileChooser interface. Opening and saving share run(), which
 * builds a fresh QFileDialog for each call and differs only in the modes it is given, while
 * choosing a folder uses Qt's static helper. A call blocks in a nested event loop until the user
 * decides, and nothing is kept from one call to the next.
 */
#include "main/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace shell {
namespace {

// Builds the form Qt parses: the name "Plik CSV" with the extension "csv" gives "Plik CSV
// (*.csv)"; several patterns are separated by blanks.
QString filter_text(const FileFilter &f)
{
    QStringList patterns;
    for (const auto &e : f.extensions)
        patterns << QStringLiteral("*.") + e;
    return QStringLiteral("%1 (%2)").arg(f.name, patterns.join(QLatin1Char(' ')));
}

class DialogFileChooser final : public FileChooser {
public:
    std::optional<QString> open_file(const QList<FileFilter> &filters, const QString &proposed) override
    {
        return run(QFileDialog::AcceptOpen, QFileDialog::ExistingFile, filters, proposed);
    }
    std::optional<QString> save_file(const QList<FileFilter> &filters, const QString &proposed) override
    {
        return run(QFileDialog::AcceptSave, QFileDialog::AnyFile, filters, proposed);
    }
    std::optional<QString> choose_folder(const QString &start) override
    {
        QString dir = start;
        // Qt does not expand "~" as a shell does; only this exact text is replaced.
        if (dir == QLatin1String("~"))
            dir = QDir::homePath();
        const QString chosen = QFileDialog::getExistingDirectory(nullptr, QString(), dir);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    }

private:
    static std::optional<QString> run(QFileDialog::AcceptMode mode, QFileDialog::FileMode file_mode,
        const QList<FileFilter> &filters, const QString &proposed)
    {
        QFileDialog dialog;
        dialog.setAcceptMode(mode);
        dialog.setFileMode(file_mode);
        QStringList texts;
        for (const auto &f : filters)
            texts << filter_text(f);
        dialog.setNameFilters(texts);
        // Covers the case where the user never touches the filter list, as filterSelected is then
        // not emitted.
        if (!filters.isEmpty() && !filters.first().extensions.isEmpty())
            dialog.setDefaultSuffix(filters.first().extensions.first());
        // The position in `texts` is used to index `filters`, so both lists must keep the same
        // order.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters, texts](const QString &t) {
            const auto i = texts.indexOf(t);
            if (i >= 0 && !filters.at(i).extensions.isEmpty())
                dialog.setDefaultSuffix(filters.at(i).extensions.first());
        });
        if (!proposed.isEmpty())
            dialog.selectFile(proposed);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }
};

} // namespace

std::shared_ptr<FileChooser> make_dialog_file_chooser()
{
    return std::make_shared<DialogFileChooser>();
}

} // namespace shell
