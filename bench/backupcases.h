#pragma once

#include "bench.h"

namespace BackupCases {

/** Backup of a 1,000,000-line account set while another process saves bills, against the sqlite3 shell's .backup. */
void backup(const BenchEnv &env);
/** Child: saves bills into FILE until STOPFILE exists; prints the count, the longest save and the time. */
int childWriter(ChildArgs args);

}
