# Excel import: the workbook readers (.xlsx, .xls, .csv), the import service and
# its command, the two import dialogs.
add_library(salesledger-importfixtures STATIC
  import/xlsfixture.cpp import/xlsfixture.h
  import/xlsxfixture.cpp import/xlsxfixture.h
  import/zipparts.cpp import/zipparts.h)
target_include_directories(salesledger-importfixtures PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/import)
target_link_libraries(salesledger-importfixtures PUBLIC Qt6::Core PRIVATE PkgConfig::XLSXWRITER PkgConfig::MINIZIP)

sl_add_test(tst_importreaders tst_importreaders.cpp)
target_link_libraries(tst_importreaders PRIVATE salesledger-importfixtures)
sl_add_test(tst_importservice tst_importservice.cpp ENGINES)
target_link_libraries(tst_importservice PRIVATE salesledger-importfixtures)
sl_add_test(tst_importdialogs tst_importdialogs.cpp ENGINES)
target_link_libraries(tst_importdialogs PRIVATE salesledger-importfixtures)
