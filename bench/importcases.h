#pragma once

#include "bench.h"

/** The Excel import of products: a 100,000-row workbook checked and imported. */
namespace ImportCases {

void importProducts(const BenchEnv &env);
int childImport(ChildArgs args);

}
