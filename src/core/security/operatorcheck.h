#pragma once

#include <QStringList>

class Database;

/**
 * Verifies the operators against the rules their stores keep, one text per
 * violation (empty when sound): the built-in "admin" exists and is in use;
 * every password is a salted hash; every answer is blank or a hash; no
 * operator has two codes that differ only in letter case; every rights row
 * belongs to an operator and names a catalogue entry with the catalogue's
 * parent. A check that fails in the database is reported, not thrown.
 */
QStringList checkOperators(const Database &db);
