sl_add_test(tst_sysset tst_sysset.cpp ENGINES)
