# Record editors (framework, customers, employees, products, classes) and the lookup-list dialog.
sl_add_test(tst_editors tst_editors.cpp tst_editors_common.h ENGINES)
sl_add_test(tst_editors_product tst_editors_product.cpp tst_editors_common.h ENGINES)
sl_add_test(tst_group tst_group.cpp tst_editors_common.h ENGINES)
