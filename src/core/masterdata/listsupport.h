#pragma once

#include "data/listquery.h"

#include <QString>

class Database;

/**
 * What the list windows of the master data show, and the one check the
 * document lists run before changing a bill. The queries are program text;
 * the windows only add conditions and orders.
 */
namespace ListSupport {

/** The customer list over ZlCustom, key CusCode. */
ListQuery customerList();
/**
 * The employee list over ZlEmployee, key EmpCode. Its column IfDefault is true
 * for the employee named `defaultEmp` (the default handler of this computer,
 * compared trimmed), not what the table holds: the default lives in the
 * settings file, and each computer may have its own.
 */
ListQuery employeeList(const QString &defaultEmp);
/** The product list over ZlSpInfo, key SpCode. */
ListQuery productList();

/** Products of the class and of every class below it; class 0 (the root) gives no condition. */
ListCondition productClassCondition(int classId);

/** True when a receipt line names the bill (`SXSK_2.BusBillCode`); the code is trimmed. */
bool receiptRefersToBill(const Database &db, const QString &billCode);

}
