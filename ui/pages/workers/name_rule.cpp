/*
 * Runs a dialog's text through the shared name checks and hands QML the outcome as a map. Both
 * entry points convert to UTF-8, call their own check and share result(), which turns the text
 * back and names the fault.
 */
#include "name_rule.h"

#include <QStringDecoder>

#include "common/text.h"

namespace {

// UTF-8 as it stands: QString::fromUtf8 would drop a U+FEFF the name starts with.
QString text_of(const std::string &utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

QVariantMap result(const tlg::CheckedName &checked)
{
    // Stays empty for NameFault::none, so an empty fault is how QML recognises an accepted name.
    const char *fault = "";
    switch (checked.fault) {
    case tlg::NameFault::none:
        break;
    case tlg::NameFault::empty:
        fault = "empty";
        break;
    case tlg::NameFault::blank_only:
        fault = "blank_only";
        break;
    case tlg::NameFault::words:
        fault = "words";
        break;
    }
    return { { QStringLiteral("value"), text_of(checked.value) },
        { QStringLiteral("fault"), QString::fromLatin1(fault) } };
}

} // namespace

QVariantMap NameRule::word(const QString &text)
{
    return result(tlg::check_name_word(text.toStdString()));
}

QVariantMap NameRule::full_name(const QString &text)
{
    return result(tlg::check_full_name(text.toStdString()));
}
