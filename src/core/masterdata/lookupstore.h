#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Database;

/** The lookup lists, numbered as the list dialog is opened with them. */
enum class LookupKind {
    SpColor = 1,    ///< ZlSpColor.SpColor
    SpPinPai = 2,   ///< ZlSpPinPai.SpPinPai
    SpKg = 3,       ///< ZlKg.SpKg
    InOutType = 4,  ///< ZlInOutType.ClassName
    DW = 5,         ///< ZlDW.DWName
    MoneyType = 6,  ///< ZLMoneyType.MoneyType
    ShType = 7,     ///< ZlShType.ShType
};

/** Where a lookup list lives and the texts of its dialog. */
struct LookupInfo
{
    LookupKind kind;
    QString table;
    QString column;
    QString caption;        ///< dialog caption
    QString addPrompt;      ///< input box prompt when adding
    QString changePrompt;   ///< input box prompt when changing
};

namespace LookupMessages {
inline const QString Duplicate = QStringLiteral("列表中已有“%1”，不能重复。");
}

/**
 * One lookup list: a column of names that other records copy. Names are
 * trimmed; a blank name changes nothing. Records that carry a name keep it
 * when the name is renamed or deleted here.
 */
class LookupStore
{
public:
    LookupStore(const Database &db, LookupKind kind);

    static const LookupInfo &info(LookupKind kind);
    /** The kind numbered 1 to 7; nullopt for any other number. */
    static std::optional<LookupKind> kindFromNumber(int number);

    const LookupInfo &info() const { return info(m_kind); }

    /** Every name, sorted. */
    QStringList names() const;
    bool contains(const QString &name) const;
    /** Adds the name; false when blank or already listed (the list holds each name once). */
    bool add(const QString &name) const;
    /**
     * Renames `oldName` to `newName`; when `oldName` is not listed (an empty
     * list has no current row), `newName` is added instead. False when
     * nothing changed. A name listed already is refused with LookupMessages::Duplicate.
     */
    bool rename(const QString &oldName, const QString &newName) const;
    /** Removes the name; false when it was not listed. */
    bool remove(const QString &name) const;

private:
    const Database &m_db;
    LookupKind m_kind;
};
