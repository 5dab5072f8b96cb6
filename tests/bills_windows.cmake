# The bill windows: the entry framework, the shipment and return bills, the
# receipt with its open-bill picker, and the immediate deletion of stored lines.
sl_add_test(tst_billwindows tst_billwindows.cpp tst_billwindows_common.h ENGINES)
sl_add_test(tst_billwindows_receipt tst_billwindows_receipt.cpp tst_billwindows_common.h ENGINES)
# Closing a bill window or a record editor with unsaved input asks first.
sl_add_test(tst_closequestion tst_closequestion.cpp tst_billwindows_common.h ENGINES)
