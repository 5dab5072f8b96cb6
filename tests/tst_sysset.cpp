/*
 * Tests the system settings dialog, whose company page is kept in the ZlCompany table and whose
 * decimal and system pages are kept in the settings file and copied into the session context. The
 * Dialog helper finds each control by object name, and companyRows, iniValue and the context read
 * back what a save wrote. A save stores only the page on show. Choosing a page again reloads it
 * from storage, so edits on a page that is left are lost. Nested scopes destroy one dialog before
 * another opens, so the second one reads only what was stored.
 */
#include "app/inifile.h"
#include "app/inputmethods.h"
#include "settings/syssetdialog.h"
#include "messagerecorder.h"
#include "testsession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

namespace {

// Kept in the same order as kCompanyColumns. companyTexts, setCompanyTexts and companyRows pair
// them by position, so both lists must change together.
const QStringList kCompanyEdits = {
    QStringLiteral("edtName"), QStringLiteral("edtAddr"), QStringLiteral("edtMan"),
    QStringLiteral("edtPhone"), QStringLiteral("edtFax"), QStringLiteral("edtEmail"),
    QStringLiteral("edtYB"), QStringLiteral("edtURL"), QStringLiteral("edtNote")};
// The ZlCompany columns of the edits above, in the same order.
const QString kCompanyColumns = QStringLiteral(
    "CompanyName, CompanyAddr, CompanyMan, CompanyPhone, CompanyFax, CompanyEMail, CompanyYB, CompanyUrl, CompanyNote");

/** The dialog with short-hands for its pages and controls. */
struct Dialog
{
    // Building the form loads the company page straight away, as the first test checks.
    TfrmSysSet form;

    // qFatal stops the whole run on a missing control name, rather than failing later on a null
    // pointer.
    template <typename T> T *get(const QString &name)
    {
        T *w = form.findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QLineEdit *edit(const QString &name) { return get<QLineEdit>(name); }
    QComboBox *combo(const QString &name) { return get<QComboBox>(name); }
    QCheckBox *check(const QString &name) { return get<QCheckBox>(name); }

    // Switching tabs this way triggers the dialog's reload of that page from storage, as
    // choosingAPageReloadsIt relies on.
    void showPage(const QString &page)
    {
        auto *pages = get<QTabWidget>(QStringLiteral("MainPage"));
        pages->setCurrentWidget(get<QWidget>(page));
    }
    QString currentPage() { return get<QTabWidget>(QStringLiteral("MainPage"))->currentWidget()->objectName(); }
    // Clicks with a real mouse event through QTest, so the button reacts the way it would for a
    // user.
    void save() { QTest::mouseClick(get<QWidget>(QStringLiteral("btnSave")), Qt::LeftButton); }

    QStringList companyTexts()
    {
        QStringList out;
        for (const QString &n : kCompanyEdits)
            out << edit(n)->text();
        return out;
    }
    // texts.value(i) gives an empty string past the end of a short list, so any remaining edits
    // are cleared.
    void setCompanyTexts(const QStringList &texts)
    {
        for (int i = 0; i < kCompanyEdits.size(); ++i)
            edit(kCompanyEdits[i])->setText(texts.value(i));
    }
    // The index of each combo equals the number of decimal places; for example, index 2 is stored
    // as the pattern with two zeros after the point.
    QList<int> decimals()
    {
        return {combo(QStringLiteral("cbbPrice"))->currentIndex(), combo(QStringLiteral("cbbCnt"))->currentIndex(),
                combo(QStringLiteral("cbbMoney"))->currentIndex()};
    }
    void setDecimals(int price, int count, int money)
    {
        combo(QStringLiteral("cbbPrice"))->setCurrentIndex(price);
        combo(QStringLiteral("cbbCnt"))->setCurrentIndex(count);
        combo(QStringLiteral("cbbMoney"))->setCurrentIndex(money);
    }
    /** Check boxes (OutTip, UpUser, AutoBackup), font size text and input method. */
    QStringList systemValues()
    {
        // Packs the three check boxes into one string, in the order listed above. "010" means only
        // btnUpUser is checked, and btnUpUser is the one loaded from the IfLogin key.
        const auto b = [&](const char *n) { return check(QString::fromLatin1(n))->isChecked() ? u'1' : u'0'; };
        return {QString(b("btnOutTip")) + b("btnUpUser") + b("btnAutoBackup"),
                combo(QStringLiteral("cbbFontSize"))->currentText(), combo(QStringLiteral("cbbIME"))->currentText()};
    }
};

// Reads every row, not just the first, so a save that adds a row is caught. The 9 columns match
// kCompanyColumns.
QList<QStringList> companyRows(const Database &db)
{
    QList<QStringList> rows;
    QSqlQuery q = db.run(QStringLiteral("SELECT %1 FROM ZlCompany").arg(kCompanyColumns));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 9; ++i)
            row << q.value(i).toString();
        rows << row;
    }
    return rows;
}

// Loads the file from disk on every call so it sees what the last save wrote. It returns distinct
// markers for an unreadable file and a missing key, so neither can be taken for an empty value.
QString iniValue(TestSession &s, const QString &section, const QString &key)
{
    IniFile ini(s.ctx().settingsPath());
    if (!ini.load())
        return QStringLiteral("<unreadable>");
    return ini.hasKey(section, key) ? ini.readString(section, key) : QStringLiteral("<absent>");
}

// Loads the file before writing the one key, so the other keys in it are kept when it is saved.
void writeIni(TestSession &s, const QString &section, const QString &key, const QString &value)
{
    IniFile ini(s.ctx().settingsPath());
    QVERIFY(ini.load());
    ini.writeString(section, key, value);
    QVERIFY(ini.save());
}

// Every value is padded with blanks at different ends, so the tests can check that the company
// page trims before storing.
const QStringList kAcme = {QStringLiteral("  华达贸易有限公司 "), QStringLiteral(" 上海市长宁路1号"), QStringLiteral("王经理 "),
                           QStringLiteral("021-5555"), QStringLiteral("021-6666"), QStringLiteral(" sales@huada.cn"),
                           QStringLiteral("200050"), QStringLiteral("www.huada.cn "), QStringLiteral("批发  ")};

// Works on a copy passed by value and gives the values the company page is expected to store.
QStringList trimmedAll(QStringList l)
{
    for (QString &s : l)
        s = s.trimmed();
    return l;
}

}

class TstSysSet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { SL_REQUIRE_ENGINE(); }

    void opensOnCompanyPageWithItsControls();

    void decimalsStoreAndReadBack_data();
    void decimalsStoreAndReadBack();
    void decimalsReadFromHandWrittenPatterns_data();
    void decimalsReadFromHandWrittenPatterns();

    void fontSizeIsStoredAsWholeNumberInRange_data();
    void fontSizeIsStoredAsWholeNumberInRange();
    void systemOptionsReachFileAndContext();
    void inputMethodListIsRefilledOnDropDown();

    void savingStoresOnlyTheVisiblePage_data();
    void savingStoresOnlyTheVisiblePage();
    void choosingAPageReloadsIt();

    void companyNameIsRequired_data();
    void companyNameIsRequired();
    void companyRowIsCreatedThenUpdated();
    void companySaveKeepsTheShownRowOnly();

    void unwritableSettingsFileChangesNothing_data();
    void unwritableSettingsFileChangesNothing();
};

// The stored row has padded values that come back trimmed on loading. The price combo offers 9
// entries, 0 to 8, and the font size combo is editable from 8 to 22, while the count combo is
// fixed.
void TstSysSet::opensOnCompanyPageWithItsControls()
{
    TestSession s;
    s.db().run(QStringLiteral("INSERT INTO ZlCompany (%1) VALUES ('甲公司 ', ' 地址', '', '', '', '', '', '', ' 说明 ')")
                   .arg(kCompanyColumns));
    Dialog d;
    QCOMPARE(d.form.windowTitle(), QStringLiteral("系统设置"));
    QCOMPARE(d.currentPage(), QStringLiteral("tbCompany"));
    auto *pages = d.get<QTabWidget>(QStringLiteral("MainPage"));
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i)
        captions << pages->tabText(i);
    QCOMPARE(captions, QStringList({QStringLiteral("企业信息设置"), QStringLiteral("小数点设置"), QStringLiteral("系统参数"),
                                    QStringLiteral("邮件设置")}));
    // Loaded on opening, each column trimmed.
    QCOMPARE(d.companyTexts(), QStringList({QStringLiteral("甲公司"), QStringLiteral("地址"), {}, {}, {}, {}, {}, {},
                                            QStringLiteral("说明")}));
    QCOMPARE(d.combo(QStringLiteral("cbbPrice"))->count(), 9);
    QCOMPARE(d.combo(QStringLiteral("cbbPrice"))->itemText(8), QStringLiteral("8"));
    QVERIFY(!d.combo(QStringLiteral("cbbCnt"))->isEditable());
    QVERIFY(d.combo(QStringLiteral("cbbFontSize"))->isEditable());
    QCOMPARE(d.combo(QStringLiteral("cbbFontSize"))->itemText(0), QStringLiteral("8"));
    QCOMPARE(d.combo(QStringLiteral("cbbFontSize"))->itemText(d.combo(QStringLiteral("cbbFontSize"))->count() - 1),
             QStringLiteral("22"));
    QCOMPARE(d.get<QAbstractButton>(QStringLiteral("btnSave"))->text(), QStringLiteral("保存(&S)"));
    QCOMPARE(d.get<QAbstractButton>(QStringLiteral("btnClose"))->text(), QStringLiteral("关闭(&C)"));
}

void TstSysSet::decimalsStoreAndReadBack_data()
{
    QTest::addColumn<int>("price");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("money");
    QTest::addColumn<QStringList>("patterns");
    // Index n is stored as "0." followed by n zeros. For 0 the point is still kept, so 0/2/4 gives
    // "0.", "0.00" and "0.0000".
    QTest::newRow("0/2/4") << 0 << 2 << 4 << QStringList{"0.", "0.00", "0.0000"};
    QTest::newRow("4/0/8") << 4 << 0 << 8 << QStringList{"0.0000", "0.", "0.00000000"};
    QTest::newRow("8/3/0") << 8 << 3 << 0 << QStringList{"0.00000000", "0.000", "0."};
}

void TstSysSet::decimalsStoreAndReadBack()
{
    QFETCH(int, price);
    QFETCH(int, count);
    QFETCH(int, money);
    QFETCH(QStringList, patterns);
    TestSession s;
    MessageRecorder rec;
    {
        // The inner scope destroys this dialog before the values are read back, and the second
        // dialog must show the same three indexes.
        Dialog d;
        d.showPage(QStringLiteral("tbFloat"));
        d.setDecimals(price, count, money);
        d.save();
        QCOMPARE(rec.lastText(), QStringLiteral("保存成功"));
        QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    }
    const QString fs = QStringLiteral("FloatSet");
    QCOMPARE(QStringList({iniValue(s, fs, QStringLiteral("PriceSet")), iniValue(s, fs, QStringLiteral("CountSet")),
                          iniValue(s, fs, QStringLiteral("MoneySet"))}),
             patterns);
    QCOMPARE(QStringList({s.ctx().PriceSet, s.ctx().CountSet, s.ctx().MoneySet}), patterns);

    Dialog again;
    again.showPage(QStringLiteral("tbFloat"));
    QCOMPARE(again.decimals(), QList<int>({price, count, money}));
}

void TstSysSet::decimalsReadFromHandWrittenPatterns_data()
{
    // The count is the number of zeros after the point, with blanks around it ignored. "0" with no
    // point gives 0, ten zeros stop at the last entry, 8, and a missing key falls back to 2.
    QTest::addColumn<QString>("pattern"); // "<absent>" removes the key
    QTest::addColumn<int>("shown");
    QTest::newRow("three") << "0.000" << 3;
    QTest::newRow("blanks around") << "  0.0 " << 1;
    QTest::newRow("no point") << "0" << 0;
    QTest::newRow("more than the list") << "0.0000000000" << 8;
    QTest::newRow("key absent") << "<absent>" << 2; // what the windows then use
}

void TstSysSet::decimalsReadFromHandWrittenPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(int, shown);
    TestSession s;
    // The "<absent>" marker erases the key instead of writing the marker text into the file.
    if (pattern == QLatin1String("<absent>")) {
        IniFile ini(s.ctx().settingsPath());
        QVERIFY(ini.load());
        ini.eraseKey(QStringLiteral("FloatSet"), QStringLiteral("CountSet"));
        QVERIFY(ini.save());
    } else {
        writeIni(s, QStringLiteral("FloatSet"), QStringLiteral("CountSet"), pattern);
    }
    Dialog d;
    d.showPage(QStringLiteral("tbFloat"));
    QCOMPARE(d.combo(QStringLiteral("cbbCnt"))->currentIndex(), shown);
}

void TstSysSet::fontSizeIsStoredAsWholeNumberInRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    // Whole numbers up to 22 are kept and blanks are trimmed. Text, an empty entry, a fraction,
    // zero and negative numbers all become 8, while 400 is held at 22.
    QTest::newRow("listed") << "12" << 12;
    QTest::newRow("largest") << "22" << 22;
    QTest::newRow("blanks") << " 14 " << 14;
    QTest::newRow("text") << "abc" << 8;
    QTest::newRow("empty") << "" << 8;
    QTest::newRow("fraction") << "10.5" << 8;
    QTest::newRow("zero") << "0" << 8;
    QTest::newRow("negative") << "-12" << 8;
    QTest::newRow("too large") << "400" << 22;
}

void TstSysSet::fontSizeIsStoredAsWholeNumberInRange()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    TestSession s;
    MessageRecorder rec;
    // Setting the context to 15 first shows that the fallback is a fixed 8 and not the earlier
    // size.
    s.ctx().FontSize = 15;
    Dialog d;
    d.showPage(QStringLiteral("tbSysSet"));
    auto *size = d.combo(QStringLiteral("cbbFontSize"));
    size->setFocus();
    size->lineEdit()->clear();
    QTest::keyClicks(size->lineEdit(), typed);
    // The combo has to accept any typed text as it is, so the rounding and range rule is applied
    // only on save.
    QCOMPARE(size->currentText(), typed);
    d.save();
    QCOMPARE(rec.lastText(), QStringLiteral("保存成功"));
    QCOMPARE(iniValue(s, QStringLiteral("SysSet"), QStringLiteral("FontSize")), QString::number(stored));
    QCOMPARE(s.ctx().FontSize, stored);
}

void TstSysSet::systemOptionsReachFileAndContext()
{
    TestSession s;
    MessageRecorder rec;
    // Writing IfLogin as 1 makes btnUpUser start checked, hence "010". The font size shows 8
    // because the file has no size stored.
    writeIni(s, QStringLiteral("SysSet"), QStringLiteral("IME"), QStringLiteral("旧输入法"));
    writeIni(s, QStringLiteral("SysSet"), QStringLiteral("IfLogin"), QStringLiteral("1"));
    {
        Dialog d;
        d.showPage(QStringLiteral("tbSysSet"));
        QCOMPARE(d.systemValues(), QStringList({QStringLiteral("010"), QStringLiteral("8"), QStringLiteral("旧输入法")}));
        d.check(QStringLiteral("btnOutTip"))->setChecked(true);
        d.check(QStringLiteral("btnUpUser"))->setChecked(false);
        d.check(QStringLiteral("btnAutoBackup"))->setChecked(true);
        d.combo(QStringLiteral("cbbFontSize"))->setCurrentText(QStringLiteral("16"));
        d.save();
        QCOMPARE(rec.lastText(), QStringLiteral("保存成功"));
        QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    }
    const QString ss = QStringLiteral("SysSet");
    QCOMPARE(QStringList({iniValue(s, ss, QStringLiteral("OutIfTip")), iniValue(s, ss, QStringLiteral("IfLogin")),
                          iniValue(s, ss, QStringLiteral("AutoBackup")), iniValue(s, ss, QStringLiteral("FontSize")),
                          iniValue(s, ss, QStringLiteral("IME"))}),
             QStringList({"1", "0", "1", "16", "旧输入法"}));
    QCOMPARE(QList<int>({s.ctx().OutIfTip, s.ctx().IfLogin, s.ctx().AutoBackup, s.ctx().FontSize}),
             QList<int>({1, 0, 1, 16}));
    QCOMPARE(s.ctx().ImeName, QStringLiteral("旧输入法"));
    // Keys the dialog does not own survive the rewrite.
    QCOMPARE(iniValue(s, ss, QStringLiteral("LastLoginUser")), QStringLiteral("admin"));
    QCOMPARE(iniValue(s, QStringLiteral("Servercfg"), QStringLiteral("LinkFlag")), QStringLiteral("1"));

    Dialog again;
    again.showPage(QStringLiteral("tbSysSet"));
    QCOMPARE(again.systemValues(), QStringList({QStringLiteral("101"), QStringLiteral("16"), QStringLiteral("旧输入法")}));
}

void TstSysSet::inputMethodListIsRefilledOnDropDown()
{
    TestSession s;
    MessageRecorder rec;
    writeIni(s, QStringLiteral("SysSet"), QStringLiteral("IME"), QStringLiteral("旧输入法"));
    Dialog d;
    d.form.show();
    d.showPage(QStringLiteral("tbSysSet"));
    auto *ime = d.combo(QStringLiteral("cbbIME"));

    // No engine on the desktop: the stored name stays.
    ime->showPopup();
    ime->hidePopup();
    QCOMPARE(ime->currentText(), QStringLiteral("旧输入法"));

    QStringList installed = {QStringLiteral("拼音"), QStringLiteral("五笔")};
    // Once a provider is set, each drop-down refills the list from it. After a refill, the
    // selection moves to the first entry ("拼音" here), even when another entry had been chosen.
    InputMethods::setProvider([&] { return installed; });
    ime->showPopup();
    ime->hidePopup();
    QCOMPARE(ime->count(), 2);
    QCOMPARE(ime->currentText(), QStringLiteral("拼音"));
    ime->setCurrentIndex(1);

    // Each drop-down asks again.
    installed.append(QStringLiteral("双拼"));
    ime->showPopup();
    ime->hidePopup();
    QCOMPARE(ime->count(), 3);
    QCOMPARE(ime->currentText(), QStringLiteral("拼音"));
    ime->setCurrentIndex(1);

    // The save stores the entry chosen after the last refill, both in the file and in the context.
    d.save();
    QCOMPARE(iniValue(s, QStringLiteral("SysSet"), QStringLiteral("IME")), QStringLiteral("五笔"));
    QCOMPARE(s.ctx().ImeName, QStringLiteral("五笔"));
}

void TstSysSet::savingStoresOnlyTheVisiblePage_data()
{
    QTest::addColumn<QString>("editedFirst");
    QTest::addColumn<QString>("saved");
    QTest::newRow("company edited, system saved") << "tbCompany" << "tbSysSet";
    QTest::newRow("company edited, decimals saved") << "tbCompany" << "tbFloat";
    QTest::newRow("decimals edited, company saved") << "tbFloat" << "tbCompany";
    QTest::newRow("system edited, decimals saved") << "tbSysSet" << "tbFloat";
    QTest::newRow("decimals edited, system saved") << "tbFloat" << "tbSysSet";
}

void TstSysSet::savingStoresOnlyTheVisiblePage()
{
    QFETCH(QString, editedFirst);
    QFETCH(QString, saved);
    TestSession s;
    MessageRecorder rec;
    s.db().run(QStringLiteral("INSERT INTO ZlCompany (CompanyName) VALUES ('原公司')"));
    // A snapshot of the context before the dialog opens, so pages that were not saved can be
    // checked as unchanged.
    const AppContext before = s.ctx();

    // Edits one page: the padded company texts, decimals 5/6/7, or two check boxes and font size
    // 20.
    const auto edit = [&](Dialog &d, const QString &page) {
        d.showPage(page);
        if (page == QLatin1String("tbCompany")) {
            d.setCompanyTexts(kAcme);
        } else if (page == QLatin1String("tbFloat")) {
            d.setDecimals(5, 6, 7);
        } else {
            d.check(QStringLiteral("btnOutTip"))->setChecked(true);
            d.check(QStringLiteral("btnAutoBackup"))->setChecked(true);
            d.combo(QStringLiteral("cbbFontSize"))->setCurrentText(QStringLiteral("20"));
        }
    };
    {
        Dialog d;
        edit(d, editedFirst);
        edit(d, saved);
        d.save();
        // Only one message is expected, so the page that was left is not saved and reports nothing
        // either.
        QCOMPARE(rec.count(), 1);
        QVERIFY2(rec.lastText().startsWith(QStringLiteral("保存成功")), qPrintable(rec.lastText()));
    }

    Dialog again;
    const auto expectPage = [&](const QString &page, bool stored) {
        again.showPage(page);
        if (page == QLatin1String("tbCompany")) {
            QCOMPARE(again.edit(QStringLiteral("edtName"))->text(),
                     stored ? kAcme.first().trimmed() : QStringLiteral("原公司"));
            QCOMPARE(s.ctx().CompanyName, stored ? kAcme.first().trimmed() : before.CompanyName);
            QCOMPARE(companyRows(s.db()).size(), 1);
        } else if (page == QLatin1String("tbFloat")) {
            // An unsaved decimal page still shows 2/0/2 and an unsaved system page "000" with size
            // 8, which are the values read from a file without those edits.
            QCOMPARE(again.decimals(), stored ? QList<int>({5, 6, 7}) : QList<int>({2, 0, 2}));
            // Price index 5 is stored as "0.00000".
            QCOMPARE(s.ctx().PriceSet, stored ? QStringLiteral("0.00000") : before.PriceSet);
        } else {
            QCOMPARE(again.systemValues(),
                     QStringList({stored ? QStringLiteral("101") : QStringLiteral("000"),
                                  stored ? QStringLiteral("20") : QStringLiteral("8"), {}}));
            QCOMPARE(s.ctx().FontSize, stored ? 20 : before.FontSize);
        }
    };
    expectPage(editedFirst, false);
    expectPage(saved, true);
}

// The company edits and the decimal edits are both lost on switching away and back, because each
// page reloads from the database or file.
void TstSysSet::choosingAPageReloadsIt()
{
    TestSession s;
    s.db().run(QStringLiteral("INSERT INTO ZlCompany (CompanyName, CompanyAddr) VALUES ('原公司', '原地址')"));
    Dialog d;
    d.setCompanyTexts(kAcme);
    d.showPage(QStringLiteral("tbFloat"));
    d.setDecimals(1, 1, 1);
    d.showPage(QStringLiteral("tbCompany"));
    QCOMPARE(d.edit(QStringLiteral("edtName"))->text(), QStringLiteral("原公司"));
    QCOMPARE(d.edit(QStringLiteral("edtAddr"))->text(), QStringLiteral("原地址"));
    QCOMPARE(d.edit(QStringLiteral("edtNote"))->text(), QString());
    d.showPage(QStringLiteral("tbFloat"));
    QCOMPARE(d.decimals(), QList<int>({2, 0, 2}));
}

void TstSysSet::companyNameIsRequired_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rowExists");
    QTest::newRow("empty, no row") << "" << false;
    QTest::newRow("blanks, no row") << "   " << false;
    QTest::newRow("empty over a row") << "" << true;
    // The full-width space U+3000 counts as blank after trimming, just as ordinary spaces do.
    QTest::newRow("full-width blank over a row") << QStringLiteral("\u3000") << true;
}

void TstSysSet::companyNameIsRequired()
{
    QFETCH(QString, name);
    QFETCH(bool, rowExists);
    TestSession s;
    MessageRecorder rec;
    if (rowExists) {
        s.db().run(QStringLiteral("INSERT INTO ZlCompany (CompanyName, CompanyPhone) VALUES ('原公司', '123')"));
        // InitVar reloads the context from the inserted row, so the snapshot below holds the row's
        // values.
        s.dm().InitVar();
    }
    const QList<QStringList> rowsBefore = companyRows(s.db());
    const AppContext before = s.ctx();

    Dialog d;
    d.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.form));
    QStringList texts = kAcme;
    texts[0] = name;
    d.setCompanyTexts(texts);
    d.edit(QStringLiteral("edtNote"))->setFocus();
    d.save();

    // One warning, focus sent from the note field to the name field, and neither the table nor the
    // context changed.
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.lastText(), QStringLiteral("企业名称不能为空，这里将作为所有报表的标题信息打印。"));
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Warning);
    QCOMPARE(d.form.focusWidget(), d.edit(QStringLiteral("edtName")));
    QCOMPARE(companyRows(s.db()), rowsBefore);
    QCOMPARE(s.ctx().CompanyName, before.CompanyName);
    QCOMPARE(s.ctx().CompanyPhone, before.CompanyPhone);
    QCOMPARE(s.ctx().CompanyAddr, before.CompanyAddr);
}

void TstSysSet::companyRowIsCreatedThenUpdated()
{
    TestSession s;
    MessageRecorder rec;
    QCOMPARE(companyRows(s.db()).size(), 0);
    {
        Dialog d;
        d.setCompanyTexts(kAcme);
        d.save();
        // The first save inserts the row; the company page's success text ends in a full stop,
        // unlike the one the settings pages show.
        QCOMPARE(rec.lastText(), QStringLiteral("保存成功。"));
        QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    }
    QCOMPARE(companyRows(s.db()), QList<QStringList>({trimmedAll(kAcme)}));
    const AppContext &c = s.ctx();
    QCOMPARE(QStringList({c.CompanyName, c.CompanyAddr, c.CompanyMan, c.CompanyPhone, c.CompanyFax, c.CompanyEmail}),
             trimmedAll(kAcme).mid(0, 6));

    // The note with quotes, a semicolon and a double dash must come back unchanged, and the blank
    // fields are stored as empty strings.
    const QStringList second = {QStringLiteral("华达集团"), QStringLiteral("北京"), QStringLiteral("李"), QString(),
                                QString(), QStringLiteral("a@b.c"), QStringLiteral("100000"), QString(),
                                QStringLiteral("it's \"quoted\"; --")};
    {
        Dialog d;
        QCOMPARE(d.companyTexts(), trimmedAll(kAcme));
        d.setCompanyTexts(second);
        d.save();
        QCOMPARE(rec.lastText(), QStringLiteral("保存成功。"));
    }
    // The second save updates the same row, so there is still only one.
    QCOMPARE(companyRows(s.db()), QList<QStringList>({second}));
    QCOMPARE(QStringList({c.CompanyName, c.CompanyAddr, c.CompanyMan, c.CompanyPhone, c.CompanyFax, c.CompanyEmail}),
             second.mid(0, 6));

    // A later start reads the same row.
    s.ctx().CompanyName.clear();
    s.dm().InitVar();
    QCOMPARE(s.ctx().CompanyName, QStringLiteral("华达集团"));
}

// With two rows, the dialog shows the first. Saving leaves only that row, edited and with its note
// kept, while the second row is removed.
void TstSysSet::companySaveKeepsTheShownRowOnly()
{
    TestSession s;
    MessageRecorder rec;
    // Rows put in by hand; the program itself keeps one.
    s.db().run(QStringLiteral("INSERT INTO ZlCompany (CompanyName, CompanyNote) VALUES ('第一', '一')"));
    s.db().run(QStringLiteral("INSERT INTO ZlCompany (CompanyName, CompanyNote) VALUES ('第二', '二')"));
    {
        Dialog d;
        QCOMPARE(d.edit(QStringLiteral("edtName"))->text(), QStringLiteral("第一"));
        d.edit(QStringLiteral("edtName"))->setText(QStringLiteral("第一改"));
        d.save();
        QCOMPARE(rec.lastText(), QStringLiteral("保存成功。"));
    }
    QStringList names;
    for (const QStringList &row : companyRows(s.db()))
        names << row[0] + u'/' + row[8];
    QCOMPARE(names, QStringList({QStringLiteral("第一改/一")}));
    // Saving again and starting again both find the row just saved.
    {
        Dialog d;
        d.edit(QStringLiteral("edtFax"))->setText(QStringLiteral("88"));
        d.save();
    }
    // A second save and a fresh InitVar both find the edited row, with the new fax value.
    QCOMPARE(companyRows(s.db()).size(), 1);
    s.dm().InitVar();
    QCOMPARE(s.ctx().CompanyName, QStringLiteral("第一改"));
    QCOMPARE(s.ctx().CompanyFax, QStringLiteral("88"));
}

void TstSysSet::unwritableSettingsFileChangesNothing_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("breakage");
    QTest::newRow("decimals, directory") << "tbFloat" << "directory";
    QTest::newRow("system, directory") << "tbSysSet" << "directory";
    QTest::newRow("decimals, read-only file system") << "tbFloat" << "read-only";
    QTest::newRow("system, read-only file system") << "tbSysSet" << "read-only";
}

void TstSysSet::unwritableSettingsFileChangesNothing()
{
    QFETCH(QString, page);
    QFETCH(QString, breakage);
    TestSession s;
    MessageRecorder rec;
    const AppContext before = s.ctx();
    const QString path = s.ctx().settingsPath();

    Dialog d;
    d.showPage(page);
    // Decimal and system values are both changed whichever page is shown, so the page being saved
    // always has edits to lose.
    d.setDecimals(5, 5, 5);
    d.check(QStringLiteral("btnOutTip"))->setChecked(true);
    d.check(QStringLiteral("btnUpUser"))->setChecked(true);
    d.combo(QStringLiteral("cbbFontSize"))->setCurrentText(QStringLiteral("18"));

    // The settings file is replaced by a directory, or by a link to a read-only file in a folder
    // that takes no new file, so writing it fails.
    QVERIFY(QFile::remove(path));
    if (breakage == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        // Readable, but its folder takes no new file, whoever we run as.
        if (!QFile::exists(QStringLiteral("/proc/version")))
            QSKIP("no /proc here");
        QVERIFY(QFile::link(QStringLiteral("/proc/version"), path));
    }
    // Clearing first means the single message counted below comes from this save alone.
    rec.clear();
    d.save();

    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Error);
    QCOMPARE(rec.lastTitle(), QStringLiteral("错误提示"));
    QVERIFY2(rec.lastText().startsWith(QStringLiteral("保存失败，错误信息：")), qPrintable(rec.lastText()));
    // The error message names the settings file, and the context keeps every value it had before.
    QVERIFY2(rec.lastText().contains(QStringLiteral("SysSet.ini")), qPrintable(rec.lastText()));
    QCOMPARE(QStringList({s.ctx().PriceSet, s.ctx().CountSet, s.ctx().MoneySet, s.ctx().ImeName}),
             QStringList({before.PriceSet, before.CountSet, before.MoneySet, before.ImeName}));
    QCOMPARE(QList<int>({s.ctx().OutIfTip, s.ctx().IfLogin, s.ctx().AutoBackup, s.ctx().FontSize}),
             QList<int>({before.OutIfTip, before.IfLogin, before.AutoBackup, before.FontSize}));
    // The link is still in place, so the failed save did not replace it with a new file.
    if (breakage == QLatin1String("read-only"))
        QVERIFY(QFileInfo(path).isSymLink());
}

QTEST_MAIN(TstSysSet)
#include "tst_sysset.moc"
