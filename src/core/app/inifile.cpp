/*
 * Holds an INI file as a list of lines, each with its raw text and the section, key and value
 * parsed from it. load fills the list, the read and write methods search and edit it in memory,
 * and save writes the raw texts back, so nothing reaches the disk until save. Edits rewrite only
 * the raw text of the lines they change or add.
 */
#include "inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

bool IniFile::load()
{
    m_lines.clear();
    m_error.clear();
    QFile f(m_path);
    // A missing file counts as loaded with no lines. existed() then reports false until a save.
    m_existed = f.exists();
    if (!m_existed)
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("无法读取设置文件 %1：%2").arg(QFileInfo(m_path).fileName(), f.errorString());
        return false;
    }
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    {
        // Stateless, so hasError covers the whole buffer in one decode.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            // A file written by hand in the Chinese ANSI code page.
            QStringDecoder gb("GB18030");
            // Latin-1 is the last resort when no GB18030 codec is available, since it decodes any
            // byte.
            text = gb.isValid() ? gb.decode(bytes) : QString::fromLatin1(bytes);
        }
    }

    QString current;
    const QStringList rows = text.split(u'\n');
    for (int i = 0; i < rows.size(); ++i) {
        QString raw = rows[i];
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        // A file that ends in a newline splits into one empty final row. Dropping it stops load
        // and save from adding a blank line on each round trip.
        if (i == rows.size() - 1 && raw.isEmpty())
            break; // the final newline
        Line line;
        line.raw = raw;
        const QString t = raw.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            // Lines before any header keep an empty section.
            current = t.mid(1, t.size() - 2).trimmed();
            line.isHeader = true;
            line.section = current;
        } else {
            line.section = current;
            const int eq = t.indexOf(u'=');
            // Because eq must be above 0, a line starting with = gets no key. Comment lines keep
            // only their raw text.
            if (eq > 0 && !t.startsWith(u';') && !t.startsWith(u'#')) {
                line.key = t.left(eq).trimmed();
                line.value = t.mid(eq + 1).trimmed();
            }
        }
        m_lines.append(line);
    }
    return true;
}

bool IniFile::save()
{
    m_error.clear();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("无法写入设置文件 %1：%2").arg(QFileInfo(m_path).fileName(), f.errorString());
        return false;
    }
    f.write(text().toUtf8());
    if (!f.commit()) {
        m_error = QStringLiteral("无法写入设置文件 %1：%2").arg(QFileInfo(m_path).fileName(), f.errorString());
        return false;
    }
    m_existed = true;
    return true;
}

QString IniFile::text() const
{
    QString out;
    for (const Line &l : m_lines) {
        // Every line, including the last, ends in CRLF.
        out += l.raw;
        out += QLatin1String("\r\n");
    }
    return out;
}

int IniFile::findSection(const QString &section) const
{
    // The first header whose name matches wins, so a repeated section is never reached.
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].isHeader && m_lines[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::sectionEnd(int headerIndex) const
{
    int i = headerIndex + 1;
    // Returns the index of the next header, or the list size. The range includes blank and comment
    // lines.
    while (i < m_lines.size() && !m_lines[i].isHeader)
        ++i;
    return i;
}

int IniFile::findKey(const QString &section, const QString &key) const
{
    // Each line carries its section, so the key is searched across the whole list. If a key is
    // repeated, the first copy is the one read and written.
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (!l.isHeader && !l.key.isEmpty() && l.section.compare(section, Qt::CaseInsensitive) == 0
            && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    for (const Line &l : m_lines)
        if (!l.isHeader && !l.key.isEmpty() && l.section.compare(section, Qt::CaseInsensitive) == 0)
            out << l.key;
    return out;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int i = findKey(section, key);
    return i < 0 ? def : m_lines[i].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return def;
    bool ok = false;
    // Base 10 only, so text such as 0x10 or 1.5 reads as the default.
    const int v = m_lines[i].value.trimmed().toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Passing the default as 1 or 0 means a missing key still returns def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const int i = findKey(section, key);
    if (i >= 0) {
        Line &l = m_lines[i];
        l.value = value;
        // The raw line is rebuilt. It keeps the key's spelling from the file but drops the
        // original spacing and anything after the value.
        l.raw = l.key + u'=' + value;
        return;
    }
    Line line;
    line.key = key;
    line.value = value;
    line.raw = key + u'=' + value;
    int h = findSection(section);
    // An absent section is added at the end, with its header spelt as passed.
    if (h < 0) {
        Line header;
        header.isHeader = true;
        header.section = section;
        header.raw = u'[' + section + u']';
        m_lines.append(header);
        line.section = section;
        m_lines.append(line);
        return;
    }
    line.section = m_lines[h].section;
    // After the section's last key, before trailing blank lines.
    int at = sectionEnd(h);
    // Blank lines at the end of the section are stepped over. For [S], a=1, a blank line, then
    // [T], the end is 3; the blank at 2 moves it to 2, so the new key lands right after a=1.
    while (at > h + 1 && m_lines[at - 1].key.isEmpty() && m_lines[at - 1].raw.trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString &section)
{
    const int h = findSection(section);
    if (h < 0)
        return;
    // Removes the header and every line up to the next header, comments included.
    m_lines.remove(h, sectionEnd(h) - h);
}

void IniFile::eraseKey(const QString &section, const QString &key)
{
    // Every line of the key: a repeated one (a file edited by hand) must not come back.
    for (int i = findKey(section, key); i >= 0; i = findKey(section, key))
        m_lines.removeAt(i);
}

QString iniReadString(const QString &path, const QString &section, const QString &key, const QString &def)
{
    IniFile ini(path);
    // A missing file loads with no lines, so both a missing file and an unreadable one give def.
    if (!ini.load())
        return def;
    return ini.readString(section, key, def);
}

int iniReadInteger(const QString &path, const QString &section, const QString &key, int def)
{
    IniFile ini(path);
    if (!ini.load())
        return def;
    return ini.readInteger(section, key, def);
}
