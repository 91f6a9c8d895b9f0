/*
 * Converts text from the UI into values for commands and builds the file names of reports. The
 * parsers are strict and report bad input through -1 or an empty optional. For a report, the
 * worker's name goes through clean_name_part, gets its period appended, and path_in_folder checks
 * the finished name once more before joining it to the folder. The functions share no state.
 */
#include "main/handler_text.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

namespace shell {
namespace {

// The digits are checked by hand because toInt would also take surrounding white space: "+5" gives
// 5, while " 5", "+" and "" give nothing. After that toInt can fail only on overflow.
std::optional<int> signed_int(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text[k] < QLatin1Char('0') || text[k] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

std::int64_t parse_event_id(const QString &text)
{
    if (text.isEmpty())
        return -1;
    qsizetype i = (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) ? 1 : 0;
    if (i == text.size())
        return -1;
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text[k] < QLatin1Char('0') || text[k] > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    // A number beyond 64 bits ends as -1 too, so callers cannot tell it from the text "-1".
    return ok ? v : -1;
}

std::optional<EditMoment> read_edit_moment(const QString &cell)
{
    // Positions count code points, not UTF-16 units; anything after the 19th is ignored.
    const QList<uint> cps = cell.toUcs4();
    if (cps.size() < 19)
        return std::nullopt;
    // 1-based character positions, as in "PN 2024-03-04 07:05".
    auto field = [&](int from, int to) {
        return signed_int(
            QString::fromUcs4(reinterpret_cast<const char32_t *>(cps.constData()) + from - 1, to - from + 1));
    };
    const auto year = field(4, 7), month = field(9, 10), day = field(12, 13), hour = field(15, 16),
               minute = field(18, 19);
    if (!year || !month || !day || !hour || !minute)
        return std::nullopt;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Months count from 0 and years from 2020: "PN 2024-03-04 07:05" gives day 4, month index 2,
    // year index 4, "07" and "05".
    return EditMoment { *day, *month - 1, *year - 2020, two(*hour), two(*minute) };
}

std::optional<QString> card_token(const QString &typed)
{
    const QString upper = typed.toUpper();
    // "000" is refused, while "00a" passes and becomes "00A".
    if (upper.isEmpty() || std::all_of(upper.cbegin(), upper.cend(), [](QChar c) { return c == QLatin1Char('0'); }))
        return std::nullopt;
    return upper;
}

QString period_text(const tlg::Date &d)
{
    // The double modulo keeps the two digits from going negative: 2024 gives 24 and -1 gives 99.
    return QStringLiteral("%1%2%3")
        .arg(((d.year % 100) + 100) % 100, 2, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

// Blanks must go first: ". ." has then become ".." by the time double dots are replaced. The final
// cut measures UTF-8 bytes and drops a surrogate pair whole, so no half character stays at the
// end.
QString clean_name_part(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char(' '))
            continue;
        // The line and paragraph separators U+2028 and U+2029 are not in the control category, so
        // they are named separately.
        const bool bad = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control
            || c == QChar(0x2028) || c == QChar(0x2029);
        out.append(bad ? QChar(QLatin1Char('_')) : c);
    }
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("_"));
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    // A file name part is limited to 255 bytes; leave room for the period and extension.
    while (out.toUtf8().size() > 180)
        out.chop(out.size() >= 2 && out.at(out.size() - 1).isLowSurrogate() ? 2 : 1);
    return out;
}

QString worker_file_name(const QString &worker_name, const tlg::Date &from, const tlg::Date &to)
{
    return clean_name_part(worker_name) + QLatin1Char('_') + period_text(from) + QLatin1Char('_') + period_text(to);
}

QString joint_file_name(const tlg::Date &from, const tlg::Date &to)
{
    return QStringLiteral("raport_zbiorczy_") + period_text(from) + QLatin1Char('_') + period_text(to);
}

std::optional<QString> path_in_folder(const QString &folder, const QString &file_name, const QString &extension)
{
    const QString name = file_name + QLatin1Char('.') + extension;
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return std::nullopt;
    const QDir dir(folder);
    const QString path = dir.filePath(name);
    // filePath returns an absolute name unchanged, which this comparison catches. The dummy "/x"
    // makes absolutePath() yield the folder itself, and both sides are made absolute, so a
    // relative `folder` works too.
    if (QFileInfo(path).absolutePath() != QFileInfo(dir.absolutePath() + QStringLiteral("/x")).absolutePath())
        return std::nullopt;
    return path;
}

} // namespace shell
