#pragma once

#include "app/error.h"

#include <QAbstractTableModel>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>
#include <memory>

class Database;

/**
 * The SQL maintenance tool's work: a maintenance tool that runs what it is
 * given on the open account set, with no checks of its own on the SQL.
 */
namespace SqlTool {

/** A failed line of an update script; the lines before it stay done. */
class UpdateError : public SalesError
{
public:
    UpdateError(const QString &text, int line, int done) : SalesError(text), m_line(line), m_done(done) {}
    int line() const { return m_line; }      ///< 1-based line of the text that failed
    int done() const { return m_done; }      ///< commands run before it
private:
    int m_line;
    int m_done;
};

/**
 * Runs each non-blank line of `text` as one command, in order, without a
 * transaction. Returns the number of commands run; throws UpdateError at the
 * first failing line (the remaining lines are not run).
 */
int runUpdates(const Database &db, const QString &text);

/** A second connection to the same account set, for a result read while the first stays free. Throws SalesError. */
std::unique_ptr<Database> openSecondConnection(const Database &db);

}

/**
 * The rows of one query, fetched as a view scrolls (a few hundred at a time
 * from a forward-only cursor on a connection of its own), so a query over
 * millions of rows opens at once and holds only what has been looked at.
 */
class SqlResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SqlResultModel(QObject *parent = nullptr);
    ~SqlResultModel() override;

    static constexpr int BatchSize = 500;

    /** Runs `sql` on `connection` (which the model keeps). Throws SalesError; the model is empty then. */
    void setQuery(std::unique_ptr<Database> connection, const QString &sql);
    /** Ends the query and frees its connection. */
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

private:
    std::unique_ptr<Database> m_con;
    QSqlQuery m_query;
    QStringList m_headers;
    QVector<QVector<QVariant>> m_rows;
    bool m_more = false;
};
