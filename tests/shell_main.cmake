sl_add_test(tst_mainwindow tst_mainwindow.cpp)
sl_add_test(tst_formbase tst_formbase.cpp)
