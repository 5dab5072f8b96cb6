#pragma once

#include "app/money.h"
#include "masterstate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class BatchInsert;
class Database;

/** A customer row (`ZlCustom`). */
struct ZlCustom
{
    QString CusCode;
    QString CusName;
    QString CusMan;      ///< contact person
    QString CusPhone;
    QString CusFax;
    QString CusAddr;
    QString CusEmail;
    QString CusUrl;
    QString CusBank;
    QString CusAccNo;
    QString CusTaxNo;
    QString CusNote;
    QString CusType;     ///< always written "我的客户"
    QString CusState = MasterState::InUse;
    Money YsMoney;       ///< 0 on creation
    Money YfMoney;       ///< 0 on creation
    QString OperMan;
    QDateTime InputDate;
    QDateTime LastModDate;
};

/** The texts the customer operations answer with. */
namespace CustomerMessages {
inline const QString EmptyCode = QStringLiteral("客户编码不能为空。");
inline const QString EmptyName = QStringLiteral("客户名称不能为空。");
inline const QString EmptyState = QStringLiteral("使用状态不能为空。");
inline const QString BadState = QStringLiteral("使用状态只能是“启用”或“停用”。");
inline const QString DuplicateCode = QStringLiteral("系统已存在相同的客户编码，重新录入。");
inline const QString InUse = QStringLiteral("该客户已经开始使用，不能删除，如不使用请修改为停用状态。");
inline const QString NotFound = QStringLiteral("该客户资料已不存在，可能已被删除。");
inline const QString MyCustomer = QStringLiteral("我的客户");
}

/**
 * Customers. Texts are trimmed before they are checked and stored; every
 * write stamps OperMan and the time. The code is the key and never changes.
 * A customer that a bill names (a shipment or return bill, or a receipt) is
 * never deleted; disabling retires it.
 */
class CustomerStore
{
public:
    explicit CustomerStore(const Database &db) : m_db(db) {}

    std::optional<ZlCustom> load(const QString &code) const;

    /** A new customer: code, name and state required, no code that exists; CusType "我的客户", balances 0. */
    void insert(const ZlCustom &customer, const QString &operMan) const;
    /** Changes every text column of the customer with this code (not the balances or creation time). */
    void update(const ZlCustom &customer, const QString &operMan) const;

    /** True when a shipment or return bill or a receipt names the customer. */
    bool isInUse(const QString &code) const;
    /** Deletes an unused customer; one a bill names is refused with CustomerMessages::InUse. */
    void remove(const QString &code) const;
    /** Deletes an unused customer or disables one that a bill names. Opens its own transaction. */
    RemoveOutcome removeOrRetire(const QString &code, const QString &operMan) const;
    /** Sets CusState ("启用" or "停用"). */
    void setState(const QString &code, const QString &state, const QString &operMan) const;

    static const QStringList &bulkColumns();

    /**
     * Appends customers in bulk (demo data, imports): trims and stamps, sets
     * CusType and zero balances, but runs none of insert()'s checks; the caller
     * guarantees new, unique codes (the unique key still fails a duplicate).
     * Run inside a transaction.
     */
    class BulkInsert
    {
    public:
        BulkInsert(const Database &db, const QString &operMan);
        ~BulkInsert();
        void append(const ZlCustom &customer);
        void finish();
        qint64 written() const;

    private:
        std::unique_ptr<BatchInsert> m_batch;
        QString m_operMan;
        QVariant m_stamp;
    };

private:
    void check(const ZlCustom &c) const;
    const Database &m_db;
};
