#pragma once

#include "bench.h"

/**
 * Opening a master-data list from its menu command on a big book: the time
 * until the grid first paints rows, the time to scroll through every row, and
 * the memory the process holds, against the raw engine reading the same rows.
 */
namespace ListCases {

void listOpenProducts(const BenchEnv &env);
void listOpenCustomers(const BenchEnv &env);

/** HOME MENU_ITEM: the program opening that list; prints "first_ms full_ms rss_first_mb rss_full_mb rows". */
int childListOpen(ChildArgs args);

}
