# Operators, rights, own credentials, recovery and the feedback mail.
sl_add_test(tst_operators tst_operators.cpp ENGINES)
sl_add_test(tst_credentials tst_credentials.cpp ENGINES)
sl_add_test(tst_usermanager tst_usermanager.cpp ENGINES)
sl_add_test(tst_usercli tst_usercli.cpp ENGINES)
sl_add_test(tst_feedbackmail tst_feedbackmail.cpp)
