#include "helpers.h"

#include "version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};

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

} // namespace

QString SmallToBig(Money amount)
{
    const QString text = amount.abs().toString(2);
    QString result;
    int n = 0;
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

QDate dateFromText(const QString &text)
{
    const QString t = text.trimmed();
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
    if (!filePath.isEmpty() && !self.isEmpty()
        && QFileInfo(filePath).canonicalFilePath() != QFileInfo(self).canonicalFilePath())
        return {};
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
