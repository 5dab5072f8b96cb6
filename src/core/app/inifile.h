#pragma once

#include <QString>
#include <QStringList>

/**
 * A small INI file: sections and keys compared without regard to case, UTF-8
 * text, and every line it does not touch kept as it was (comments, unknown keys,
 * blank lines). Writes replace the file atomically.
 *
 * Each reader opens the file, reads what it needs and lets the object go, so a
 * value written by one window is seen by the next reader at once.
 */
class IniFile
{
public:
    explicit IniFile(QString path);

    /** Reads the file. A missing file is an empty file; returns false (see errorString) only when it exists but cannot be read. */
    bool load();
    /** Writes the file; returns false with errorString() when it cannot be written. */
    bool save();

    const QString &path() const { return m_path; }
    QString errorString() const { return m_error; }
    bool existed() const { return m_existed; }

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    /** A value that is not a valid decimal integer reads as `def`. */
    int readInteger(const QString &section, const QString &key, int def) const;
    /** True when the value is a non-zero integer. */
    bool readBool(const QString &section, const QString &key, bool def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void eraseSection(const QString &section);
    /** Removes every line of the key in the section. */
    void eraseKey(const QString &section, const QString &key);

    QString text() const;

private:
    struct Line {
        QString raw;     // text as read, for lines we do not rewrite
        QString section; // owning section (as spelt in the file)
        QString key;     // empty for section headers, comments and blanks
        QString value;
        bool isHeader = false;
    };

    int findSection(const QString &section) const;
    int findKey(const QString &section, const QString &key) const;
    int sectionEnd(int headerIndex) const;

    QString m_path;
    QString m_error;
    bool m_existed = false;
    QList<Line> m_lines;
};

/**
 * Reads one key and lets the file go: the common pattern of the windows.
 * Throws nothing; a file that cannot be read gives the default.
 */
QString iniReadString(const QString &path, const QString &section, const QString &key, const QString &def = {});
int iniReadInteger(const QString &path, const QString &section, const QString &key, int def);
