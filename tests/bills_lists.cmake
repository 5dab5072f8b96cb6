# The shipment, return and receipt list windows: searching, the line grid,
# approval and unapproval (receipts applied to their bills), deletion, and
# opening the bill windows.
sl_add_test(tst_billlists_windows tst_billlists_windows.cpp ENGINES)
