/*
 * Creates scratch databases on a PostgreSQL server through one admin connection to the postgres
 * database, and drops them later. Each one made here is recorded in m_made with whether it is
 * dropped WITH (FORCE). The destructor drops them newest first.
 */
#include "pgscratch.h"

#include "data/accountsetfactory.h"

#include "bench.h"

#include <QUuid>
#include <cstdio>

namespace {
// Doubles inner quotes, e.g. my"db becomes "my""db", so any name fits CREATE and DROP.
QString quoted(const QString &name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}
}

PgScratch::PgScratch(const ServerParams &server)
    : m_server(server)
{
    // An unreachable server becomes a BenchError before any database is made.
    try {
        m_admin = Database::openPostgres(m_server, QStringLiteral("postgres"), 5);
    } catch (const SalesError &e) {
        throw BenchError(QStringLiteral("cannot reach the server: ") + e.message());
    }
}

PgScratch::~PgScratch()
{
    // A failed drop is only printed, so the remaining drops are still tried.
    for (auto it = m_made.crbegin(); it != m_made.crend(); ++it) {
        try {
            m_admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1%2")
                                 .arg(quoted(it->name), it->force ? QStringLiteral(" WITH (FORCE)") : QString()));
        } catch (const SalesError &e) {
            std::fprintf(stderr, "could not drop database %s: %s\n", qPrintable(it->name), e.what());
        }
    }
}

bool PgScratch::exists(const QString &name) const
{
    // No matching row gives an invalid QVariant, hence false.
    return m_admin->scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname=:n"), {{QStringLiteral("n"), name}})
        .isValid();
}

void PgScratch::create(const QString &name)
{
    m_admin->execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(quoted(name)));
}

QString PgScratch::createUnique(const QString &prefix)
{
    // Id128 gives 32 hex digits; the first 16 follow the prefix.
    const QString name = prefix + u'_' + QUuid::createUuid().toString(QUuid::Id128).left(16);
    try {
        create(name);
    } catch (const SalesError &e) {
        throw BenchError(QStringLiteral("cannot create database %1: %2").arg(name, e.message()));
    }
    m_made.append({name, true});
    return name;
}

QString PgScratch::createAccountSet(const QString &prefix)
{
    const QString name = createUnique(prefix);
    AccountSetFactory::createAccountSchema(*Database::openPostgres(m_server, name));
    return name;
}

bool PgScratch::createIfMissing(const QString &name)
{
    if (exists(name))
        return false;
    try {
        create(name);
    } catch (const SalesError &e) {
        // Another client may have made it between the look-up and here.
        if (exists(name))
            return false;
        throw BenchError(QStringLiteral("cannot create database %1: %2").arg(name, e.message()));
    }
    // Recorded without force, so a drop while another client is connected fails and is only
    // printed.
    m_made.append({name, false});
    return true;
}
