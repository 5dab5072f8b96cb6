#include <QtTest>
class TestImportDialogs : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestImportDialogs)
#include "tst_importdialogs.moc"
