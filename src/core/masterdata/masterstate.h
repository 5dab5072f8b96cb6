#pragma once

#include <QString>

/** The state values of the master-data records and what a removal did. */
namespace MasterState {

/// Products and customers.
inline const QString InUse = QStringLiteral("启用");
inline const QString Disabled = QStringLiteral("停用");
/// Employees.
inline const QString Employed = QStringLiteral("在职");
inline const QString Left = QStringLiteral("离职");

}

/** Outcome of a remove-or-retire request. */
enum class RemoveOutcome {
    Deleted,   ///< the row is gone
    Retired,   ///< a bill names it: the row stays, with its state set to disabled / left
};
