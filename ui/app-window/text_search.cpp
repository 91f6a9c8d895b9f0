/*
 * Lowers text and then composes it to NFC; the walk over code points runs only when a capital
 * sigma is present, otherwise toLower does the whole job.
 */
#include "text_search.h"

namespace {

bool is_cased(char32_t c)
{
    return QChar::isUpper(c) || QChar::isLower(c) || QChar::isTitleCase(c);
}

bool is_case_ignorable(char32_t c)
{
    const auto cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || cat == QChar::Other_Format
        || cat == QChar::Letter_Modifier || cat == QChar::Symbol_Modifier || c == U'\'' || c == U'.' || c == U':'
        || c == 0x2019;
}

} // namespace

QString full_lower(const QString &text)
{
    constexpr char16_t capital_sigma = 0x03A3;
    if (!text.contains(QChar(capital_sigma)))
        return text.toLower();
    // QString::toLower has no context; a capital sigma that ends a word takes the final form.
    const QList<uint> cps = text.toUcs4();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        if (c != capital_sigma) {
            out += QString::fromUcs4(&c, 1).toLower();
            continue;
        }
        // Marks, apostrophes and dots are stepped over on both sides, so the nearest other
        // character decides. In ΟΔΟΣ the last letter has a cased letter before it and none after,
        // which gives ς; a Σ standing alone has none before it and gives σ.
        qsizetype b = i - 1;
        while (b >= 0 && is_case_ignorable(cps[b]))
            --b;
        qsizetype a = i + 1;
        while (a < cps.size() && is_case_ignorable(cps[a]))
            ++a;
        const bool final_form = b >= 0 && is_cased(cps[b]) && !(a < cps.size() && is_cased(cps[a]));
        out += QChar(final_form ? char16_t(0x03C2) : char16_t(0x03C3));
    }
    return out;
}

QString search_form(const QString &text)
{
    return full_lower(text).normalized(QString::NormalizationForm_C);
}
