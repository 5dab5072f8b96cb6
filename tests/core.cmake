sl_add_test(tst_money tst_money.cpp)
sl_add_test(tst_helpers tst_helpers.cpp)
sl_add_test(tst_settings tst_settings.cpp)
sl_add_test(tst_schema tst_schema.cpp ENGINES)
sl_add_test(tst_billcodes tst_billcodes.cpp ENGINES)
sl_add_test(tst_connection tst_connection.cpp ENGINES)
sl_add_test(tst_cli tst_cli.cpp)
add_dependencies(tst_cli salesledger-cli)

# Draws bill codes in a separate process, for the concurrency test.
add_executable(billcode_worker billcode_worker.cpp)
target_link_libraries(billcode_worker PRIVATE salesledger-testutils)
add_dependencies(tst_billcodes billcode_worker)

sl_add_test(tst_homesetup tst_homesetup.cpp)
add_dependencies(tst_homesetup salesledger-cli)
