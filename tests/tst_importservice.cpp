#include <QtTest>
class TestImportService : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestImportService)
#include "tst_importservice.moc"
