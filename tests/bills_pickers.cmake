# The product, partner and employee pickers and the price history.
sl_add_test(tst_pickers tst_pickers.cpp ENGINES)
sl_add_test(tst_pickers_price tst_pickers_price.cpp ENGINES)
