# The report windows: opening from the menu with their conditions, the pickers
# behind the condition boxes, generating, viewing the source bill, export,
# printing through the output dialog, the charts and the column layout.
sl_add_test(tst_reportwindows tst_reportwindows.cpp ENGINES)
