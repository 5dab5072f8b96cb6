/*
 * Turns amounts into Chinese capital numerals in two styles, parses and formats dates, slices
 * strings and reports the program version. SmallToBig writes one digit and one unit for each
 * position of the two-decimal text. MoneyInWords works from whole yuan split into 万 and 亿 groups,
 * plus separate jiao and fen digits. Both writers share the digit table. No function keeps state,
 * so they can be called in any order.
 */
#include "helpers.h"

#include "version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Indexed by a digit's value from 0 to 9. Both numeral writers use it.
const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};

// Maps a digit's position, counted from the fen end of the two-decimal text, to its unit: 0 is 分,
// 1 is 角, 2 is 元. Position 14 starts again at 万, so 16 gives 佰 and 18 gives 万 once more.
QString unitAt(int position)
{
    static const QString units[] = {QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"),
                                    QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
                                    QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"),
                                    QStringLiteral("仟"), QStringLiteral("亿"), QStringLiteral("拾"),
                                    QStringLiteral("佰"), QStringLiteral("仟")};
    if (position < 14)
        return units[position];
    // Past 仟亿 the groups go on: 万亿 with its 拾, 佰, 仟.
    static const QString high[] = {QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"),
                                   QStringLiteral("仟")};
    return high[(position - 14) % 4];
}

/** 1 to 9999 with 仟, 佰, 拾: zeros between digits become one 零, zeros at the end nothing. */
QString groupWords(int n)
{
    static const QString units[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    QString out;
    bool zeroPending = false;
    // Walks from the 仟 place down to the ones. zeroPending is set only after some digit has been
    // written, so leading zeros never produce 零. For 1085: 壹仟 is written, the 佰 zero is held, then
    // 零捌拾, then 伍, giving 壹仟零捌拾伍. For 1000 the held zeros are never written.
    for (int position = 3; position >= 0; --position) {
        int scale = 1;
        for (int i = 0; i < position; ++i)
            scale *= 10;
        const int digit = n / scale % 10;
        if (digit == 0) {
            zeroPending = !out.isEmpty();
            continue;
        }
        if (zeroPending)
            out += kDigits[0];
        zeroPending = false;
        out += kDigits[digit] + units[position];
    }
    return out;
}

/** A whole number above zero in 万 and 亿 groups; a group that starts with zeros after a higher one gets 零. */
QString wholeWords(quint64 n)
{
    // Recurses on the part above 亿, so that part can itself hold 万 groups.
    constexpr quint64 Yi = 100000000ULL;
    constexpr quint64 Wan = 10000ULL;
    if (n >= Yi) {
        QString out = wholeWords(n / Yi) + u'亿';
        const quint64 low = n % Yi;
        if (low > 0)
            out += (low < Yi / 10 ? QString(kDigits[0]) : QString()) + wholeWords(low);
        return out;
    }
    if (n >= Wan) {
        QString out = groupWords(int(n / Wan)) + u'万';
        const quint64 low = n % Wan;
        if (low > 0)
            out += (low < Wan / 10 ? QString(kDigits[0]) : QString()) + groupWords(int(low));
        return out;
    }
    return groupWords(int(n));
}

} // namespace

QString SmallToBig(Money amount)
{
    // The absolute value with exactly two decimals, so every character except the point is one
    // digit. The sign goes back on at the end.
    const QString text = amount.abs().toString(2);
    QString result;
    int n = 0;
    // Runs from the last character to the first, so n counts positions from 分. For 12.5 the text
    // is 12.50; the digits 0, 5, 2, 1 get 分, 角, 元, 拾, giving 壹拾贰元伍角零分.
    for (int i = text.size() - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c == u'.')
            continue;
        result.prepend(kDigits[c.unicode() - u'0'] + unitAt(n));
        ++n;
    }
    if (amount.isNegative())
        result.prepend(u'负');
    return result;
}

QString SmallToBig(double amount)
{
    // Through the shortest decimal text, so 0.005 counts as typed.
    if (auto m = Money::parse(QString::number(amount, 'f', 6)))
        return SmallToBig(*m);
    return {};
}

QString MoneyInWords(Money amount)
{
    // Rounding to two decimals leaves the count a multiple of 100, so dividing by 100 loses
    // nothing.
    const Money fen = amount.rounded(2);
    const std::int64_t units = fen.units();
    // Negating as an unsigned value keeps even the most negative count representable.
    const quint64 magnitude = units < 0 ? quint64(0) - quint64(units) : quint64(units);
    const quint64 cents = magnitude / 100; // ten-thousandths to fen
    // For 1085.60 the count is 10856000: cents is 108560, whole 1085, jiao 6 and fen 0.
    const quint64 whole = cents / 100;
    const int jiao = int(cents / 10 % 10);
    const int fenDigit = int(cents % 10);

    QString out;
    if (whole > 0)
        out = wholeWords(whole) + u'元';
    if (jiao == 0 && fenDigit == 0) {
        if (whole == 0)
            out = QStringLiteral("零元");
        out += u'整';
    } else if (fenDigit == 0) {
        out += kDigits[jiao] + QStringLiteral("角整");
    } else {
        // A missing jiao between yuan and fen becomes one 零, so 1.05 gives 壹元零伍分. With no yuan the
        // fen stand alone, so 0.05 gives 伍分.
        if (jiao > 0)
            out += kDigits[jiao] + QStringLiteral("角");
        else if (whole > 0)
            out += kDigits[0];
        out += kDigits[fenDigit] + QStringLiteral("分");
    }
    if (units < 0)
        out.prepend(u'负');
    return out;
}

QDate dateFromText(const QString &text)
{
    const QString t = text.trimmed();
    // The pattern checks only the shape. QDate then returns an invalid date for an impossible day
    // such as 2023-02-30.
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}$"));
    if (!re.match(t).hasMatch())
        return {};
    const QStringList parts = t.split(u'-');
    return QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

bool IsDateText(const QString &text)
{
    return dateFromText(text).isValid();
}

QDate LastDayOfMonth(const QDate &date)
{
    int y = date.year();
    // Month 12 rolls over to January of the next year. So 2024-12-15 gives 2025-01-01 minus one
    // day, which is 2024-12-31.
    int m = date.month() + 1;
    if (m > 12) {
        m = 1;
        ++y;
    }
    return QDate(y, m, 1).addDays(-1);
}

QString SqlBeforeWhere(const QString &sql)
{
    const QString upper = sql.toUpper();
    // The search runs on the upper-cased copy, so a lower-case where is found too. The slice is
    // taken from that same copy.
    const int at = upper.indexOf(QLatin1String("WHERE"));
    return at < 0 ? sql : upper.left(at);
}

QString TextBefore(const QString &text, const QString &sep)
{
    const int at = text.indexOf(sep);
    return at < 0 ? QString() : text.left(at);
}

QString TextAfter(const QString &text, const QString &sep)
{
    const int at = text.indexOf(sep);
    return at < 0 ? QString() : text.mid(at + 1);
}

QString programVersion()
{
    return QStringLiteral(SALESLEDGER_VERSION);
}

QString FileVersionText(const QString &filePath)
{
    // Only this program carries a compiled-in version.
    const QString self = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // An empty path, or no application object to compare against, means this program's own
    // version.
    if (!filePath.isEmpty() && !self.isEmpty()
        && QFileInfo(filePath).canonicalFilePath() != QFileInfo(self).canonicalFilePath())
        return {};
    // The version is padded to four numbers, so 1.2 gives 1.2.0.0.
    QStringList parts = programVersion().split(u'.');
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join(u'.');
}

QString FileVersionShort(const QString &filePath)
{
    const QString v = FileVersionText(filePath);
    if (v.isEmpty())
        return {};
    return v.section(u'.', 0, 1);
}

QString dateText(const QDate &d)
{
    return d.toString(QLatin1String(DateFormat));
}

QString dateTimeText(const QDateTime &dt)
{
    return dt.toString(QLatin1String(DateTimeFormat));
}
