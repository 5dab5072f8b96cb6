# Sales reports: the ten queries, their conditions and periods, paging of their grids, the report command.

sl_add_test(tst_salesreports tst_salesreports.cpp ENGINES)
