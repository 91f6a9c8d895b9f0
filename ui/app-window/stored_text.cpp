/*
 * Decodes valid UTF-8 as it stands and passes other bytes through tlg::shown_text first;
 * ConvertInitialBom keeps a leading U+FEFF in the result.
 */
#include "stored_text.h"

#include <QStringDecoder>

#include "common/text.h"

namespace {
QString decoded(std::string_view utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}
} // namespace

QString stored_text(std::string_view bytes)
{
    if (tlg::is_valid_utf8(bytes))
        return decoded(bytes);
    return decoded(tlg::shown_text(bytes));
}
