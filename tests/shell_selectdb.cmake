sl_add_test(tst_accountsets tst_accountsets.cpp ENGINES)
add_dependencies(tst_accountsets salesledger-cli)
sl_add_test(tst_selectdb tst_selectdb.cpp ENGINES)
