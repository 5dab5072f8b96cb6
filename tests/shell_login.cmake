# Login dialog and module rights.
sl_add_test(tst_login tst_login.cpp ENGINES)
sl_add_test(tst_rights tst_rights.cpp ENGINES)
