# List queries, the paged list model and the search rules of the list windows.
sl_add_test(tst_searchclause tst_searchclause.cpp ENGINES)
sl_add_test(tst_sqllistmodel tst_sqllistmodel.cpp ENGINES)
