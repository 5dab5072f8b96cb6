# The Debian package: built from this tree, unpacked, and run.
find_program(SL_DPKG_DEB dpkg-deb)
if(SL_DPKG_DEB)
  add_test(NAME package_deb COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(package_deb PROPERTIES LABELS "plain" TIMEOUT 600)
endif()

# Paper through a CUPS queue of the test's own (skipped without cupsd and cups-pdf).
add_test(NAME print_cups COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cups_test.sh ${PROJECT_BINARY_DIR})
set_tests_properties(print_cups PROPERTIES LABELS "plain" TIMEOUT 300 SKIP_RETURN_CODE 77
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
