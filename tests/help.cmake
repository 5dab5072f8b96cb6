# The help pages: one per window, links and pictures that resolve, compiled in
# and seeded into a new home, F1 and the help menu through the opener. With
# SALESLEDGER_HELP_SCREENSHOTS set it also renews the pages' screenshots
# (scripts/help-screenshots.sh).
sl_add_test(tst_help tst_help.cpp)
target_compile_definitions(tst_help PRIVATE SALESLEDGER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
