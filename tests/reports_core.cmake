# Report engine: template format, expressions, layout and output, print data, the print command.

sl_add_test(tst_reportformat tst_reportformat.cpp)
sl_add_test(tst_reportengine tst_reportengine.cpp)
sl_add_test(tst_reportdata tst_reportdata.cpp ENGINES)

# The print command runs as its own process once salesledger-cli carries it.
get_target_property(_cli_sources salesledger-cli SOURCES)
list(FILTER _cli_sources INCLUDE REGEX "printcommand\\.cpp$")
if(_cli_sources)
  sl_add_test(tst_reportcli tst_reportcli.cpp)
  add_dependencies(tst_reportcli salesledger-cli)
endif()
