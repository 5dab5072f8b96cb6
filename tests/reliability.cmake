# The reliability suite: faults a shop meets, counted. CTest runs the short
# form; `salesledger-reliability` without --short is the full run of the README.
add_executable(salesledger-reliability
  reliability/main.cpp reliability/reliability.h reliability/workload.h
  reliability/crashsave.cpp reliability/pgrace.cpp reliability/noplaintext.cpp
  reliability/backupload.cpp
  reliability/injection.cpp
  reliability/fuzz.h reliability/fuzz.cpp reliability/fuzzmutator.cpp reliability/fuzzreaders.cpp)
target_link_libraries(salesledger-reliability PRIVATE salesledger-core salesledger-importfixtures)
target_compile_definitions(salesledger-reliability PRIVATE
  SALESLEDGER_FUZZ_SEEDS="${CMAKE_CURRENT_SOURCE_DIR}/reliability/seeds")
set_target_properties(salesledger-reliability PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
add_test(NAME reliability_short COMMAND salesledger-reliability --short)
set_tests_properties(reliability_short PROPERTIES LABELS "reliability" TIMEOUT 900
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SALESLEDGER_BIN_DIR=${PROJECT_BINARY_DIR}/bin")
