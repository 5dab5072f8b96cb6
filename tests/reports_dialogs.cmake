# Bill printing dialogs: the delivery-note dialog, the report output dialog,
# the preview with its exports, and the data rows written as CSV and Excel.

sl_add_test(tst_printdialogs tst_printdialogs.cpp ENGINES)
sl_add_test(tst_printdialogs_export tst_printdialogs_export.cpp)
