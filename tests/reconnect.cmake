# A server of the test's own, stopped and restarted under an open connection.
sl_add_test(tst_reconnect tst_reconnect.cpp)
