#pragma once

struct BenchEnv;

/** Operator management: the rights save of the operator window. */
namespace UserCases {
void saveRights(const BenchEnv &env);
}
