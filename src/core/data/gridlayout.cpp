/*
 * Stores and reads each list window's column layout in its own INI file under the program folder.
 * Field names pass through encodeKey on save and decodeKey on load so they survive as INI keys,
 * and form names pass through safeFormName before they become file names. saveGridLayout rewrites
 * only the [DBGridParams] section of the file. loadGridLayout reads that section back in file
 * order and drops every line whose key or numbers it cannot use.
 */
#include "gridlayout.h"

#include "app/inifile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The one section that both save and load touch; any other section of the file is left as it was.
const QString Section = QStringLiteral("DBGridParams");

/**
 * Field names become INI keys: the few characters that would break a key line
 * ('=', '%', line breaks, a leading '[', ';' or '#', outer blanks) are written
 * as %XX. Chinese and other text stays readable.
 */
QString encodeKey(const QString &field)
{
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // Blanks are escaped only at either end of a name, where an INI reader would trim them: "a
        // b" stays as it is, while " ab" becomes "%20ab".
        const bool edge = i == 0 || i == field.size() - 1;
        // '%' itself is always escaped so decodeKey never mistakes a literal percent for an
        // escape; "50%" is written as "50%25".
        const bool special = c == u'=' || c == u'%' || c == u'\r' || c == u'\n'
                             || (i == 0 && (c == u'[' || c == u';' || c == u'#')) || (edge && c.isSpace());
        if (special) {
            // The character is written as its UTF-8 bytes, each as %XX in upper case, so '=' gives
            // "%3D".
            for (const char b : QString(c).toUtf8())
                out += QStringLiteral("%%1").arg(uchar(b), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

// -1 marks a byte that is not a hex digit; upper and lower case digits are both accepted.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** Undoes encodeKey: only a '%' with two hex digits is an escape; any other '%' stays as typed. */
QString decodeKey(const QString &key)
{
    // A key without '%' is returned unchanged, with no round trip through UTF-8.
    if (!key.contains(u'%'))
        return key;
    const QByteArray in = key.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // An escape needs two bytes after the '%'. Decoding works on UTF-8 bytes, so a character
        // written as several %XX pieces is rebuilt whole; "%3Dx" gives "=x".
        if (in[i] == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out += char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return QString::fromUtf8(out);
}

// Turns '/', '\' and ':' into '_' so a form name cannot lead into another folder or drive: "a/b"
// gives GridDB/a_b.db.
QString safeFormName(QString name)
{
    for (QChar &c : name)
        if (c == u'/' || c == u'\\' || c == u':')
            c = u'_';
    return name;
}

} // namespace

QString gridLayoutPath(const QString &appPath, const QString &formName)
{
    return QDir(appPath).filePath(QStringLiteral("GridDB/") + safeFormName(formName) + QStringLiteral(".db"));
}

bool saveGridLayout(const QString &appPath, const QString &formName, const QList<GridColumnLayout> &columns,
                    QString *error)
{
    const QString path = gridLayoutPath(appPath, formName);
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法创建文件夹 %1。").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    IniFile ini(path);
    // Loading the existing file first is what keeps its other sections; only [DBGridParams] is
    // erased and rewritten.
    if (!ini.load()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    ini.eraseSection(Section);
    for (const GridColumnLayout &c : columns) {
        // A column without a field name cannot be keyed, so it is left out of the file.
        if (c.field.isEmpty())
            continue;
        // Example value: position 2, width 80, visible gives "2,80,1".
        ini.writeString(Section, encodeKey(c.field),
                        QStringLiteral("%1,%2,%3").arg(c.position).arg(c.width).arg(c.visible ? 1 : 0));
    }
    if (!ini.save()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    return true;
}

std::optional<QList<GridColumnLayout>> loadGridLayout(const QString &appPath, const QString &formName)
{
    IniFile ini(gridLayoutPath(appPath, formName));
    // A failed load and a file that did not exist both mean there is no saved layout; an existing
    // file without the section gives an empty list instead.
    if (!ini.load() || !ini.existed())
        return std::nullopt;
    QList<GridColumnLayout> out;
    QStringList seen;
    QStringList fields;
    for (const QString &key : ini.keys(Section)) {
        if (seen.contains(key, Qt::CaseInsensitive))
            continue; // a repeated key reads as its first line
        seen << key;
        const QStringList parts = ini.readString(Section, key).split(u',');
        // Exactly three comma-separated parts are needed, so "2,80" and "2,80,1,x" are skipped.
        if (parts.size() != 3)
            continue;
        bool okPos = false, okWidth = false, okVisible = false;
        GridColumnLayout c;
        c.field = decodeKey(key);
        c.position = parts[0].trimmed().toInt(&okPos);
        c.width = parts[1].trimmed().toInt(&okWidth);
        const int visible = parts[2].trimmed().toInt(&okVisible);
        // Non-numbers, negative positions or widths, and keys that decode to nothing are dropped;
        // "-1,80,1" is skipped.
        if (!okPos || !okWidth || !okVisible || c.position < 0 || c.width < 0 || c.field.isEmpty())
            continue;
        // Two keys may name one field ("%41" and "a"); its first line counts, as a save would keep only one.
        if (fields.contains(c.field, Qt::CaseInsensitive))
            continue;
        fields << c.field;
        // Any non-zero number counts as visible, so "2,80,5" is visible.
        c.visible = visible != 0;
        out.append(c);
    }
    return out;
}
