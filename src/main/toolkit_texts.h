#pragma once
// Qt's own texts (the file dialogs, the standard buttons of message boxes and
// dialogs, the line edit's menu) in Polish, as the rest of the window is. The
// program's texts are its own and go through no catalogue.

#include <QString>
#include <QTranslator>

#include <memory>
#include <string>

#include <tl/expected.hpp>

namespace shell {

// Loads Qt's Polish catalogue (qt_pl.qm, which pulls in qtbase_pl.qm and the
// others) from `folder`, Qt's own translations folder when empty, and installs
// it in the application, which must exist; it stays installed while the
// translator lives. The error says which folder lacked it.
tl::expected<std::unique_ptr<QTranslator>, std::string> install_toolkit_texts(const QString &folder = {});

} // namespace shell
