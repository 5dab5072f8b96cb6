#pragma once

#include "bench.h"

/**
 * From process start to a connected data module with InitVar done, against a
 * process that only opens the same database with the engine and runs the same
 * reads. Whole processes are timed because loading the program counts.
 */
namespace StartupCases {

void startup(const BenchEnv &env);
void startupPg(const BenchEnv &env);

/** HOME [ACCOUNT]: what the program does up to the login. */
int childApp(ChildArgs args);
/** FILE: sqlite3 open and the InitVar read. */
int childRaw(ChildArgs args);
/** HOST PORT USER ACCOUNT: the two server connections and their reads, Qt's driver only. */
int childPgRaw(ChildArgs args);
/** Nothing: what starting this executable costs. */
int childNoop(ChildArgs args);

}
