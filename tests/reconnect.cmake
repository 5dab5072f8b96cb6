# A server of the test's own, stopped and restarted under an open connection.
sl_add_test(tst_reconnect tst_reconnect.cpp)
# The bill window on a server of its own that is stopped and restarted between saves.
sl_add_test(tst_billwindow_server tst_billwindow_server.cpp tst_billwindows_common.h)
