# Bills: recomputation and checks, the shipment, return and receipt stores,
# receipt approval, the bill list queries, saving and approving from several
# clients at once, the bill demo data, and the verification of a whole account
# set against the rules the stores keep.
sl_add_test(tst_billcalc tst_billcalc.cpp)
sl_add_test(tst_billstore tst_billstore.cpp ENGINES)
sl_add_test(tst_billlists tst_billlists.cpp ENGINES)
sl_add_test(tst_billconcurrency tst_billconcurrency.cpp ENGINES)
sl_add_test(tst_billdemo tst_billdemo.cpp ENGINES)
sl_add_test(tst_accountcheck tst_accountcheck.cpp ENGINES)
add_dependencies(tst_billdemo salesledger-cli)

# Saves and approves bills in a separate process, for the concurrency test.
add_executable(bill_worker bill_worker.cpp)
target_link_libraries(bill_worker PRIVATE salesledger-testutils)
add_dependencies(tst_billconcurrency bill_worker)
