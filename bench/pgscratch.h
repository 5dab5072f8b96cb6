#pragma once

#include "data/database.h"

#include <QList>
#include <QString>
#include <memory>

/**
 * Databases a case makes on the --pg server. Only the ones made here are
 * dropped again (newest first), so a database that was already on the server
 * is never touched.
 */
class PgScratch
{
public:
    explicit PgScratch(const ServerParams &server);
    ~PgScratch();
    PgScratch(const PgScratch &) = delete;
    PgScratch &operator=(const PgScratch &) = delete;

    /** "<prefix>_<random hex>", created now. */
    QString createUnique(const QString &prefix);
    /** createUnique() holding the tables and starting rows of an empty account set. */
    QString createAccountSet(const QString &prefix);
    /**
     * Creates `name` unless the server has it already. Returns true when it was
     * made here; a database made here only under a fixed name is dropped without
     * force, so a client that found it meanwhile keeps it.
     */
    bool createIfMissing(const QString &name);
    bool exists(const QString &name) const;

private:
    struct Made {
        QString name;
        bool force;
    };
    void create(const QString &name);

    ServerParams m_server;
    std::unique_ptr<Database> m_admin;
    QList<Made> m_made;
};
