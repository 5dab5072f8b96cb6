#pragma once

#include <QStringList>

class Database;

/**
 * Verifies an account set: the engine's integrity check, foreign keys, lines
 * without a header, headers whose stored totals differ from their lines, and
 * bill codes that are duplicated or not well formed. Returns one text per
 * violation; empty when the account set is sound.
 */
QStringList checkAccountSet(const Database &db);
