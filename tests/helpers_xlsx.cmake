# Excel export and import, saved column layouts, the list grid and editor helpers.
sl_add_test(tst_xlsx tst_xlsx.cpp)
sl_add_test(tst_gridhelpers tst_gridhelpers.cpp)
