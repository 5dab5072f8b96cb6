#pragma once

#include "bench.h"

/**
 * Opening a master-data list from its menu command on a big book: the time
 * until the grid first paints rows, the time to scroll through every row, and
 * the memory the process holds, against the raw engine reading the same rows.
 */
namespace ListCases {

/** One list to open: the program's grid against the raw engine reading the same rows. */
struct ListOpenCase
{
    QString caseName;
    QString home;      ///< a program home whose default account set holds the book
    QString menuItem;  ///< the menu command that opens the list
    QString gridName;  ///< objectName of the list's grid
    int rows;          ///< rows the list must show once fetched to the end
    QByteArray firstSql;
    QByteArray fullSql;
};

/** Opens the list three times in a child process and prints the medians. */
void listOpen(const BenchEnv &env, const ListOpenCase &c);

void listOpenProducts(const BenchEnv &env);
void listOpenCustomers(const BenchEnv &env);

/** HOME MENU_ITEM GRID_NAME: the program opening that list; prints "first_ms full_ms rss_first_mb rss_full_mb rows". */
int childListOpen(ChildArgs args);

}
