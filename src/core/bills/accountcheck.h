#pragma once

#include <QStringList>

class Database;

/**
 * Verifies an account set against every rule the bill stores keep, and
 * returns one text per violation naming the bill (and line number where one
 * is at fault); empty when the account set is sound.
 *
 * - the engine's integrity check and foreign keys (SQLite);
 * - lines without a header, bills and receipts without lines;
 * - shipment and return lines: SH positive and unique within the bill (also
 *   when the unique key was dropped), quantity, prices and amount within
 *   BillCalc::Limit, JKPrice = SpPrice × JK and SpMoney = SpQty × JKPrice as
 *   BillCalc::lineFault accepts them;
 * - BillQty and BillMoney the totals of the lines, YsMoney = BillMoney,
 *   WLMoney and YhMoney within the limit;
 *   receipt lines numbered the same way, within the limit, each bill once,
 *   and GetedMoney of the receipt their total. Totals are added here, so one
 *   beyond 64 bits is reported for its bill rather than failing the query;
 * - a bill's GetedMoney the sum of the approved receipt lines paying it
 *   (returns negated); each receipt line naming an existing, approved bill of
 *   its type and of the receipt's customer;
 * - IsOver / IsFp agreeing with GetedMoney >= YsMoney / a non-empty FpCode;
 *   truth columns holding 0 or 1 only;
 * - dDate a real day from 1900-01-01 to 9999-12-31, InputDate and LastDate
 *   real time stamps;
 * - BillType 1 or 2, codes well formed with the prefix of their kind, and
 *   unique (counted, so a dropped unique index does not hide duplicates).
 *
 * Each group of checks runs on its own: one that fails in the database (a
 * dropped index makes SQLite's foreign-key check fail, for instance) is
 * reported as "检查…时出错：" with the message, and the others still run.
 * Throws SalesError only when the table list itself cannot be read.
 */
QStringList checkAccountSet(const Database &db);
