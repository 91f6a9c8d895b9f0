/*
 * Finds Qt's Polish translations, installs them in the application and hands the translator to the
 * caller. On either failure the translator is destroyed and the caller gets a message naming the
 * folder.
 */
#include "main/toolkit_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace shell {

tl::expected<std::unique_ptr<QTranslator>, std::string> install_toolkit_texts(const QString &folder)
{
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto translator = std::make_unique<QTranslator>();
    // Polish whatever the system's language: the window is Polish throughout.
    if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qt"), QStringLiteral("_"), from))
        return tl::unexpected(
            "Qt's own texts stay in English: no Polish catalogue (qt_pl.qm) in " + from.toStdString());
    // Qt takes no ownership, hence get(): the unique_ptr stays the one owner.
    if (!QCoreApplication::installTranslator(translator.get()))
        return tl::unexpected("Qt's own texts stay in English: the Polish catalogue in " + from.toStdString()
            + " could not be installed");
    return translator;
}

} // namespace shell
