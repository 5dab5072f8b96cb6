# Backup, restore, compaction, exit backups, system initialisation and the SQL tool.
sl_add_test(tst_backup tst_backup.cpp ENGINES)
add_dependencies(tst_backup bill_worker)
sl_add_test(tst_systeminit tst_systeminit.cpp ENGINES)
sl_add_test(tst_sqltool tst_sqltool.cpp ENGINES)
sl_add_test(tst_maintenance_cli tst_maintenance_cli.cpp ENGINES)
add_dependencies(tst_maintenance_cli salesledger-cli)
sl_add_test(tst_maintenance_windows tst_maintenance_windows.cpp ENGINES)
