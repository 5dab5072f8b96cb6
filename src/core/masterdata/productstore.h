#pragma once

#include "app/money.h"
#include "masterstate.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class BatchInsert;
class Database;

/** A product row (`ZlSpInfo`). */
struct ZlSpInfo
{
    QString SpCode;
    QString SpName;
    QString SpSn;        ///< bar code
    QString SpKg;        ///< model (规格), a value of ZlKg
    QString SpDw;        ///< unit, a value of ZlDW
    int SpClass = 0;     ///< ZlSpClass.MainID
    Money SpOutPrice;
    Money SpCount;       ///< stock; 0 on creation, no bill changes it
    QString SpState = MasterState::InUse;
    QString SpNote;
    QString SpPinPai;    ///< brand: written on creation only
    QString SpColor;     ///< colour: written on creation only
    QString OperMan;
    QDateTime InputDate;
    QDateTime LastModDate;
};

/** The texts the product operations answer with. */
namespace ProductMessages {
inline const QString EmptyCode = QStringLiteral("货品编码不能为空。");
inline const QString EmptyName = QStringLiteral("货品名称不能为空。");
inline const QString EmptyClass = QStringLiteral("该货品所属类别不能为空，请检查是否添加了货品分类信息。");
inline const QString EmptyState = QStringLiteral("使用状态不能为空。");
inline const QString BadState = QStringLiteral("使用状态只能是“启用”或“停用”。");
inline const QString NegativePrice = QStringLiteral("销售价格不能为负数。");
inline const QString DuplicateCode =
    QStringLiteral("注：货品编号具有唯一性，不能重复。系统已存在了相同的货品资料编号，重新录入。");
inline const QString InUse = QStringLiteral("该商品已经开始使用，不能删除，如不使用请修改为停用状态。");
inline const QString NotFound = QStringLiteral("该货品资料已不存在，可能已被删除。");
}

/**
 * Products. Texts are trimmed before they are checked and stored; every write
 * stamps OperMan and the time. The code is the key and never changes.
 * Rule violations throw SalesError with a ProductMessages text; database
 * failures throw DbError.
 */
class ProductStore
{
public:
    explicit ProductStore(const Database &db) : m_db(db) {}

    std::optional<ZlSpInfo> load(const QString &code) const;
    /** Products of a class and of every class below it, by code; class 0 lists all. */
    QList<ZlSpInfo> inClass(int classId) const;
    /**
     * The list-window condition for "this class and every class below it",
     * with the class id bound to `param` (e.g. ":cls"). One recursive query,
     * however deep the tree.
     */
    static QString classCondition(const QString &param);

    /**
     * A new product: code, name, class (an existing one) and state required,
     * no negative price, no code that exists. SpCount is written 0.
     */
    void insert(const ZlSpInfo &product, const QString &operMan) const;
    /**
     * Changes the product with this code: every field the editor owns
     * (not the stock, brand, colour or creation time).
     */
    void update(const ZlSpInfo &product, const QString &operMan) const;

    /** True when a bill line names the product. */
    bool isInUse(const QString &code) const;
    /**
     * Deletes an unused product; a product on a bill line is refused with
     * ProductMessages::InUse. Opens its own transaction and locks the product
     * row first, so a bill being saved with the product meanwhile is waited for.
     */
    void remove(const QString &code) const;
    /** Deletes an unused product, or disables one that a bill line names. Opens its own transaction. */
    RemoveOutcome removeOrRetire(const QString &code, const QString &operMan) const;
    /** Sets SpState ("启用" or "停用"). */
    void setState(const QString &code, const QString &state, const QString &operMan) const;

    /** The columns written by BulkInsert, in its order. */
    static const QStringList &bulkColumns();

    /**
     * Appends products in bulk (demo data, imports): trims the texts and
     * stamps the rows, but runs none of insert()'s checks, so the caller
     * guarantees codes that are new and unique (the unique key still refuses
     * a duplicate and fails the statement). Run inside a transaction.
     */
    class BulkInsert
    {
    public:
        BulkInsert(const Database &db, const QString &operMan);
        ~BulkInsert();
        void append(const ZlSpInfo &product);
        void finish();
        qint64 written() const;

    private:
        std::unique_ptr<BatchInsert> m_batch;
        QString m_operMan;
        QVariant m_stamp;
    };

private:
    void check(const ZlSpInfo &p) const;
    /** remove() inside the caller's open transaction, holding the product's row lock until it ends. */
    void removeLocked(const QString &code) const;
    const Database &m_db;
};
