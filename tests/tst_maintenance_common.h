#pragma once

#include "app/error.h"
#include "data/accountsetfactory.h"
#include "data/database.h"
#include "data/schema.h"
#include "testdb.h"
#include "testhome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

/**
 * An account set on the engine under test that a test may close and replace:
 * an SQLite file in data/ of a fresh home, or a database of its own on the
 * test server (dropped afterwards, with any database a restore left beside it).
 */
class Book
{
public:
    Book()
    {
        if (engineUnderTest() == Engine::PostgreSQL) {
            name = createPgDatabase(QStringLiteral("slmaint"));
            extraDatabases << name;
        } else {
            name = QStringLiteral("账套");
            QDir().mkpath(home.file(QStringLiteral("data")));
            file = home.file(QStringLiteral("data/账套.db"));
            AccountSetFactory::createSqliteAccountSet(file);
        }
        open();
        if (engineUnderTest() == Engine::PostgreSQL)
            AccountSetFactory::createAccountSchema(*db);
    }
    ~Book()
    {
        db.reset();
        for (const QString &d : extraDatabases)
            dropPgDatabase(d);
    }
    void open()
    {
        db = engineUnderTest() == Engine::PostgreSQL ? Database::openPostgres(testServer(), name)
                                                     : Database::openSqlite(file);
    }
    void close() { db.reset(); }

    TestHome home;
    QString name;  ///< database name, or the account set's name
    QString file;  ///< SQLite only
    std::unique_ptr<Database> db;
    QStringList extraDatabases;
};

/** Every row of every account table as text, sorted: equal digests mean equal books. */
inline QByteArray bookDigest(const Database &db)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const Schema::Table &t : Schema::accountTables()) {
        QStringList rows;
        QSqlQuery q = db.run(QStringLiteral("SELECT %1 FROM %2").arg(t.columnNames().join(u','), t.name));
        while (q.next()) {
            QStringList v;
            for (int i = 0; i < q.record().count(); ++i)
                v << q.value(i).toString();
            rows << v.join(u'|');
        }
        rows.sort();
        h.addData(t.name.toUtf8());
        h.addData(rows.join(u'\n').toUtf8());
    }
    return h.result().toHex();
}

inline qint64 rowCount(const Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/** Files of a folder other than those listed. */
inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

#include "app/inifile.h"

/** Rows of one table as sorted text, without the named columns. */
inline QStringList tableRows(const Database &db, const QString &table, const QStringList &without = {})
{
    const Schema::Table *t = Schema::findTable(table);
    QStringList columns;
    for (const QString &c : t->columnNames())
        if (!without.contains(c, Qt::CaseInsensitive))
            columns << c;
    QStringList rows;
    QSqlQuery q = db.run(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u','), t->name));
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < columns.size(); ++i)
            v << q.value(i).toString();
        rows << v.join(u'|');
    }
    rows.sort();
    return rows;
}

/** Points the home's settings at the test server, as the network edition's Servercfg would. */
inline void writeServerSettings(const QString &settingsPath)
{
    const ServerParams s = testServer();
    IniFile ini(settingsPath);
    QVERIFY(ini.load());
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), s.host);
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QString::number(s.port));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("LoginNetName"), s.user);
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), s.password);
    QVERIFY(ini.save());
}
