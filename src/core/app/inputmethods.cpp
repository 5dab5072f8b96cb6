/*
 * Lists input-method engines by asking ibus. If a test has placed a provider function in the
 * static slot, that function answers instead.
 */
#include "inputmethods.h"

#include <QProcess>
#include <QStandardPaths>

namespace InputMethods {

namespace {
std::function<QStringList()> &provider()
{
    static std::function<QStringList()> p;
    return p;
}

QStringList fromIbus()
{
    const QString ibus = QStandardPaths::findExecutable(QStringLiteral("ibus"));
    if (ibus.isEmpty())
        return {};
    QProcess p;
    p.start(ibus, {QStringLiteral("list-engine"), QStringLiteral("--name-only")});
    // Waits at most two seconds. A timeout, a failed start or a non-zero exit gives an empty list.
    if (!p.waitForFinished(2000) || p.exitCode() != 0) {
        p.kill();
        return {};
    }
    QStringList out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
}
}

QStringList installed()
{
    if (provider())
        return provider()();
    return fromIbus();
}

void setProvider(std::function<QStringList()> p)
{
    provider() = std::move(p);
}

}
