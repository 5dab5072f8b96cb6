# The template designer.

sl_add_test(tst_designer tst_designer.cpp)
