#pragma once

#include "bench.h"

/**
 * The sales reports on a book of 100,000 shipment bills of ten lines spread
 * over three years (and 5,000 return bills), each report's query read
 * through the list model the way its window reads it, against the raw engine
 * running the same statement on the same database.
 */
namespace ReportCases {

/**
 * One line per report: first_paint_ms (first page and footer over the book's
 * last month), full_ms (every row and the footer: the line reports over that
 * month, the others over the whole three years), raw_ms (the same statement
 * as full through sqlite3 or libpq), ratio = full / raw, rss_mb after full.
 * With --pg also the monthly report and the ledger on PostgreSQL, on a copy
 * of the same book's bill tables.
 *
 * Set SALESLEDGER_BENCH_BOOKS to a folder to keep the book there (and on the
 * server as database slbench_reports_book) and reuse it on later runs.
 */
void reports(const BenchEnv &env);

}
