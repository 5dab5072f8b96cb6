#pragma once

#include "columnsum.h"
#include "listquery.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QSqlQuery>
#include <functional>
#include <memory>
#include <optional>

class Database;
struct sqlite3_stmt;

/**
 * A read-only list over a ListQuery, read from the database a page at a time.
 *
 * Opening reads the first page only; views ask for more through
 * canFetchMore/fetchMore as they scroll. There is no count of the whole result.
 * Pages continue after the last row read (keyset paging on the sort column and
 * the key), so a row inserted, changed or removed meanwhile neither repeats
 * nor hides another. Sorting runs the query again ordered by the database.
 * Footer totals are SUMs in the database over the whole result.
 *
 * Roles: Qt::DisplayRole is the shown text (amounts, prices and quantities in
 * their number patterns but never with fewer decimals than the value has,
 * discounts as written, dates yyyy-mm-dd); Qt::TextAlignmentRole puts numbers
 * on the right; Qt::EditRole the value (Money for amounts, QDate,
 * QDateTime, bool, qlonglong, double, QString; null stays an invalid
 * QVariant); horizontal header Qt::UserRole the field name.
 *
 * setQuery and reload throw SalesError when the query fails, leaving the
 * model as it was. fetchMore and sort are called by views, so they report a
 * failure through errorOccurred instead.
 */
class SqlListModel : public QAbstractTableModel, public ColumnSumSource
{
    Q_OBJECT
public:
    enum class Paging {
        Keyset, ///< continue after the last row read (default)
        Offset, ///< LIMIT/OFFSET; for comparison, and what a key with nulls falls back to
        /**
         * One run of the query, kept open and read a page at a time: for
         * results that cost the whole scan before their first row (joins
         * sorted on a column no index gives). Footer totals come from the rows
         * once all are read.
         */
        Cursor,
        /** One run of the query read whole: small aggregated results; totals from the rows. */
        Whole,
    };

    /** One rule for colouring whole rows by the value of one column. */
    struct RowHighlight
    {
        QString field;
        std::function<bool(const QVariant &value)> when; ///< gets the column's Qt::EditRole value
        QColor foreground;
        QColor background;
    };

    explicit SqlListModel(const Database &db, QObject *parent = nullptr);
    ~SqlListModel() override;

    static constexpr int DefaultPageSize = 200;
    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }
    void setPaging(Paging paging) { m_paging = paging; }
    Paging paging() const { return m_paging; }

    /** The patterns `PriceSet`, `CountSet`, `MoneySet`; shown texts change at once. */
    void setNumberPatterns(const QString &price, const QString &count, const QString &money);

    /** Runs the query and shows its first page. Throws SalesError (model unchanged) when it fails. */
    void setQuery(const ListQuery &query);
    const ListQuery &query() const { return m_query; }
    /** Runs the current query again from its first page (keeps the sort). */
    void reload();
    /** Empties the model (no query). */
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;
    /** Orders by the column in the database (-1: key order). An unknown column changes nothing. */
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    /** The column's total over the whole result (not just the rows read); Money, quantity, price and integer columns. */
    std::optional<Money> columnSum(int column) const override;
    /** A total as the column shows its values. */
    QString columnSumText(int column, Money total) const override;

    const ListColumn &listColumn(int column) const { return m_query.column(column); }
    int columnOf(const QString &field) const { return m_query.columnIndex(field); }
    /** Qt::EditRole value of a row's field; invalid for an unknown field or row. */
    QVariant value(int row, const QString &field) const;
    /** A value as the database gives it, read as a column of `kind` holds it (the Qt::EditRole value). */
    static QVariant normalizedValue(ColumnKind kind, const QVariant &raw);
    /** A value as the column shows it. */
    QString displayText(int column, const QVariant &value) const;

    /** Colours rows; rules are tried in order, the first that matches decides. */
    void addRowHighlight(const RowHighlight &rule);
    void clearRowHighlights();
    /** Rows whose truth column `field` is false get red text; nothing happens when the list has no such column. */
    void highlightUnapproved(const QString &field = QStringLiteral("IsSH"));

    /**
     * The row holding this key (one value per key field), reading further pages
     * until it is found. -1, without reading everything, when the result does
     * not hold the key.
     */
    int findRow(const QVariantList &key);
    int findRow(const QVariant &key) { return findRow(QVariantList{key}); }
    /** The key values of a row. */
    QVariantList rowKey(int row) const;

    enum class RowChange { Updated, Inserted, Removed, NotShown };
    /**
     * Reads one row again after an editor changed it, without reloading:
     * a row on the list is updated in place (and stays, like the edited row of
     * a data set, until the next search applies the filter again) or removed
     * when it is gone; a new row that matches the filter is inserted where the
     * order puts it, or left for the page that will bring it. Totals are read
     * again on the next columnSum. Throws SalesError when the query fails.
     */
    RowChange refreshRow(const QVariantList &key);
    RowChange refreshRow(const QVariant &key) { return refreshRow(QVariantList{key}); }

    /**
     * Runs the whole query in list order without paging and hands each row
     * (Qt::EditRole values, in column order) to `row`, which returns false to
     * stop. Nothing is kept in the model. Returns the number of rows handed
     * over; throws SalesError when the query fails.
     */
    qint64 streamRows(const std::function<bool(const QVariantList &row)> &row) const;

    /** Pages read since the query was last set (for tests and the wait indication). */
    int pagesRead() const { return m_pagesRead; }

Q_SIGNALS:
    /** A page or a sort could not be read; the text is the driver's message. */
    void errorOccurred(const QString &message);
    /** The totals may have changed (new query, reload or a refreshed row). */
    void totalsInvalidated();

private:
    /**
     * The one run of the query in Cursor and Whole paging. On SQLite the
     * statement is stepped through the engine's own interface, which reads a
     * row's values straight into what the model keeps.
     */
    struct OpenResult
    {
        OpenResult() = default;
        OpenResult(const OpenResult &) = delete;
        OpenResult &operator=(const OpenResult &) = delete;
        ~OpenResult();

        QSqlQuery query;               ///< PostgreSQL
        sqlite3_stmt *stmt = nullptr;  ///< SQLite
        QVariantList pending;          ///< the row read beyond the last page
        bool hasPending = false;
    };

    std::shared_ptr<OpenResult> openResult(const ListQuery &query) const;
    /** The next row of an open result; false at its end. Throws SalesError when the engine fails. */
    bool nextRow(const ListQuery &query, OpenResult &open, QVariantList &row) const;

    struct Page
    {
        QList<QVariantList> rows;
        QVariantList cursor; ///< order values of the last row read, as bound values
        bool atEnd = true;
        std::shared_ptr<OpenResult> open; ///< Cursor paging: the result the next page comes from
    };

    bool readsOnce() const { return m_paging == Paging::Cursor || m_paging == Paging::Whole; }
    Page readPage(const ListQuery &query, const QVariantList &cursor, qint64 offset) const;
    Page readOpen(const ListQuery &query, std::shared_ptr<OpenResult> open) const;
    QVariantList normalizedRow(const ListQuery &query, const QSqlQuery &q) const;
    QVariant normalized(ColumnKind kind, const QVariant &raw) const;
    QVariant bindValue(ColumnKind kind, const QVariant &value) const;
    QVariantList cursorOf(const ListQuery &query, const QVariantList &row) const;
    /**
     * Rows after (or before) the order position `cursor`; `params` gets the
     * bound values. Empty when a key value is null (no keyset possible).
     */
    QString positionCondition(const ListQuery &query, const QVariantList &cursor, bool after,
                              QVariantMap &params) const;
    QString keyCondition(const QVariantList &key, QVariantMap &params) const;
    void replaceRows(const ListQuery &query, Page page);
    void invalidateTotals();
    bool sameKey(int row, const QVariantList &key) const;

    const Database &m_db;
    ListQuery m_query;
    QList<QVariantList> m_rows;
    QVariantList m_cursor;
    qint64 m_dbRowsRead = 0; ///< rows of the result read so far (the OFFSET of the next page)
    bool m_atEnd = true;
    bool m_busy = false; ///< inside a reset or an insertion
    int m_pageSize = DefaultPageSize;
    Paging m_paging = Paging::Keyset;
    int m_pagesRead = 0;
    QString m_pricePattern = QStringLiteral("0.00");
    QString m_countPattern = QStringLiteral("0.00");
    QString m_moneyPattern = QStringLiteral("0.00");
    QList<RowHighlight> m_highlights;
    std::shared_ptr<OpenResult> m_open;
    mutable std::optional<QHash<int, Money>> m_sums;
};
