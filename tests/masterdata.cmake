# Master-data stores (products, classes, customers, employees, lookup lists) and the demo data.
sl_add_test(tst_masterdata tst_masterdata.cpp ENGINES)
sl_add_test(tst_demodata tst_demodata.cpp ENGINES)
