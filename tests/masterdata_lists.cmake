# The list window framework and the product, customer and employee lists.
sl_add_test(tst_listframe tst_listframe.cpp ENGINES)
sl_add_test(tst_masterlists tst_masterlists.cpp ENGINES)
