#pragma once
// The native file dialogs the handlers show, behind a small interface so
// tests can script the user's choice.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace shell {

struct FileFilter {
    QString name;
    QStringList extensions; // without dots
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Each returns the chosen path, or nothing when the user cancels. A typed
    // name without an extension gets the chosen filter's first extension.
    virtual std::optional<QString> open_file(const QList<FileFilter> &filters, const QString &proposed) = 0;
    virtual std::optional<QString> save_file(const QList<FileFilter> &filters, const QString &proposed) = 0;
    virtual std::optional<QString> choose_folder(const QString &start) = 0;
};

// Modal dialogs of the platform (QFileDialog).
std::shared_ptr<FileChooser> make_dialog_file_chooser();

} // namespace shell
