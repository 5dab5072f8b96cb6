# The main window and the form base close the account set's connection (screen lock, restart): both engines.
sl_add_test(tst_mainwindow tst_mainwindow.cpp ENGINES)
sl_add_test(tst_formbase tst_formbase.cpp ENGINES)
# What start-up sets up (locale, translation, fonts, formats) and the windows on 1024×768 and 1366×768 screens.
sl_add_test(tst_screenfit tst_screenfit.cpp)
