# One stored value, one text: list panes, printed bills and exported sheets agree.
sl_add_test(tst_figures tst_figures.cpp ENGINES)
