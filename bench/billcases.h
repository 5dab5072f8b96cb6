#pragma once

#include "bench.h"
#include "bills/salesbill.h"

#include <QDate>

/**
 * Bills: saving through the real store against the raw engine doing the same
 * inserts, opening the shipment list on a big book, and several clients saving
 * at once against one PostgreSQL account set.
 */
namespace BillCases {

/** Bill `i` of the cases: `lines` lines of whole prices (no rounding), customers and products spread by `i`. */
SalesBill benchBill(int i, int lines, const QDate &day);

/** 10,000 shipment bills of 10 lines, one transaction each, ours against the SQLite C API. */
void saveBills(const BenchEnv &env);
/** The shipment list from its menu command on a book of 100,000 bills in the current month. */
void listOpenBills(const BenchEnv &env);
/** Eight client processes saving bills of one day for twenty seconds on the --pg server. */
void pgConcurrentSave(const BenchEnv &env);

/**
 * DBNAME SECONDS START_MS CLIENT: one client of pg-concurrent-save. The server
 * comes from SALESLEDGER_BENCH_PG (a libpq connection string, so no password
 * shows on a command line). Prints each stored code on its own line; a save
 * that fails prints "failed: <message>" to stderr and the client goes on.
 */
int childPgSaveClient(ChildArgs args);

}
