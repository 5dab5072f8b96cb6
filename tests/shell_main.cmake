# The main window and the form base close the account set's connection (screen lock, restart): both engines.
sl_add_test(tst_mainwindow tst_mainwindow.cpp ENGINES)
sl_add_test(tst_formbase tst_formbase.cpp ENGINES)
