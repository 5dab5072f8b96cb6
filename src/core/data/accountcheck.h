#pragma once

#include <QStringList>

class Database;

/**
 * Verifies an account set: the engine's integrity check, foreign keys, lines
 * without a header, headers whose stored totals differ from their lines, bill
 * codes that are duplicated or not well formed, received money (`GetedMoney`)
 * that is not the sum of the approved receipt lines paying the bill (returns
 * negated), receipt lines naming a missing or unapproved bill, and `IsOver` /
 * `IsFp` that disagree with GetedMoney >= YsMoney / a non-empty FpCode.
 * Returns one text per violation; empty when the account set is sound.
 */
QStringList checkAccountSet(const Database &db);
