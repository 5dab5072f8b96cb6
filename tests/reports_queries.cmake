# Sales reports: the ten queries, their conditions and periods, paging of their grids, the report command.

sl_add_test(tst_salesreports tst_salesreports.cpp ENGINES)

# The report command runs as its own process.
sl_add_test(tst_salesreportcli tst_salesreportcli.cpp)
add_dependencies(tst_salesreportcli salesledger-cli)
