/*
 * Qt Test cases for the operator store: accounts in ZlUserInfo and their per-module rights in
 * ZlUserModule, which are copied from the catalogue in ZlFunModule. Before each test, init makes a
 * fresh TestDb and has admin add operators c01 and c02; cleanup then drops that database. The
 * tests check several areas. One is who may act on whom, both through OperatorStore::refusal and
 * through the OperatorRefused the store throws. Others are that adding copies the catalogue
 * unticked, that deletes and failed rights saves leave no partial rows, validation order and
 * messages, and the hashing of passwords and answers. The rest cover bound parameters and what
 * checkOperators reports after rows are broken on purpose.
 */
#include "security/loginstore.h"
#include "security/operatorcheck.h"
#include "security/operatorstore.h"
#include "security/passwordhash.h"
#include "security/rightscatalogue.h"
#include "security/rightsstore.h"
#include "testdb.h"

#include <QtTest>

namespace {

using Action = OperatorStore::Action;
// The rows of administratorRules show that this exact lowercase code acts as the administrator,
// while "ADMIN" as the current operator does not.
const QString kAdmin = QStringLiteral("admin");

// Both password fields get the same text and UseState is 1, and a default question and answer are
// filled in so that Add-mode validation passes; callers that edit pass empty strings for all
// three.
OperatorInput input(const QString &code, const QString &name, const QString &password = {},
                    const QString &question = QStringLiteral("我的家乡在那里"), const QString &answer = QStringLiteral("Hangzhou"))
{
    OperatorInput in;
    in.UserCode = code;
    in.UserName = name;
    in.Password = password;
    in.PasswordAgain = password;
    in.UseState = 1;
    in.UserWenTi = question;
    in.UserDaan = answer;
    return in;
}

// Runs a one-value query and reads the result as an int, which the tests use for row counts.
int count(const Database &db, const QString &sql, const QVariantMap &params = {})
{
    return db.scalar(sql, params).toInt();
}

/** A trigger that fails the update of one right, whatever the engine. */
void failUpdatesOf(const Database &db, int mainKey)
{
    // SQLite puts the condition in the trigger's WHEN clause and aborts with RAISE; the other
    // engine needs a separate plpgsql function for the trigger to execute.
    if (db.engine() == Engine::SQLite) {
        db.execute(QStringLiteral("CREATE TRIGGER fail_rights BEFORE UPDATE ON ZlUserModule WHEN NEW.MainKey = %1 "
                                  "BEGIN SELECT RAISE(ABORT, 'rights update refused by test'); END")
                       .arg(mainKey));
    } else {
        db.execute(QStringLiteral("CREATE FUNCTION fail_rights() RETURNS trigger AS $$ BEGIN "
                                  "RAISE EXCEPTION 'rights update refused by test'; END $$ LANGUAGE plpgsql"));
        db.execute(QStringLiteral("CREATE TRIGGER fail_rights BEFORE UPDATE ON ZlUserModule FOR EACH ROW "
                                  "WHEN (NEW.MainKey = %1) EXECUTE FUNCTION fail_rights()")
                       .arg(mainKey));
    }
}

}

// These declarations let OperatorInput and Action be columns in QTest data tables.
Q_DECLARE_METATYPE(OperatorInput)
Q_DECLARE_METATYPE(OperatorStore::Action)

class TstOperators : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SL_REQUIRE_ENGINE(); }
    void init();
    // Resetting the database after every test keeps triggers and broken rows from one test out of
    // the next.
    void cleanup() { m_db.reset(); }

    void administratorRules_data();
    void administratorRules();
    void addCopiesTheCatalogueUnticked();
    void newOperatorSeesOnlyWhatIsGranted();
    void deleteTakesTheRightsRows();
    void rightsSaveFailingHalfWayChangesNothing();
    void rightsSaveForKeysOfAnotherOperatorChangesNothing();
    void validationOrder_data();
    void validationOrder();
    void editKeepsBlankSecrets();
    void secretsAreStoredAsHashes();
    void codesWithQuotesAreBound();
    void checkFindsBrokenOperators_data();
    void checkFindsBrokenOperators();

private:
    // m_db is set only between init and cleanup, so db() must not be called outside a test
    // function.
    const Database &db() const { return m_db->db(); }
    std::unique_ptr<TestDb> m_db;
};

// The two clerks are added without passwords; their rights rows are the unticked copies checked by
// addCopiesTheCatalogueUnticked.
void TstOperators::init()
{
    m_db = std::make_unique<TestDb>();
    OperatorStore store(db(), kAdmin);
    store.add(input(QStringLiteral("c01"), QStringLiteral("张三")));
    store.add(input(QStringLiteral("c02"), QStringLiteral("李四")));
}

// Each row gives the current operator, the selected operator, the action, and the refusal message
// expected; an empty message means the action is allowed.
void TstOperators::administratorRules_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("message");

    using namespace OperatorMessages;
    const QString ok;
    const QString c01 = QStringLiteral("c01"), c02 = QStringLiteral("c02");
    // Admin may edit its own account but may not tick, clear or save its own rights, nor delete
    // itself.
    QTest::newRow("admin ticks all of admin") << kAdmin << kAdmin << Action::TickAll << AdminHasAll;
    QTest::newRow("admin clears admin") << kAdmin << kAdmin << Action::ClearAll << AdminNoClear;
    QTest::newRow("admin saves admin's rights") << kAdmin << kAdmin << Action::SaveRights << AdminNoRights;
    QTest::newRow("admin edits admin") << kAdmin << kAdmin << Action::Edit << ok;
    QTest::newRow("admin deletes admin") << kAdmin << kAdmin << Action::Delete << AdminNoDelete;
    // The selected code is matched regardless of case, so selecting "ADMIN" is still selecting the
    // administrator.
    QTest::newRow("admin deletes ADMIN") << kAdmin << QStringLiteral("ADMIN") << Action::Delete << AdminNoDelete;
    QTest::newRow("admin ticks all of a clerk") << kAdmin << c01 << Action::TickAll << ok;
    QTest::newRow("admin clears a clerk") << kAdmin << c01 << Action::ClearAll << ok;
    QTest::newRow("admin saves a clerk's rights") << kAdmin << c01 << Action::SaveRights << ok;
    QTest::newRow("admin edits a clerk") << kAdmin << c01 << Action::Edit << ok;
    QTest::newRow("admin deletes a clerk") << kAdmin << c01 << Action::Delete << ok;
    // A clerk may tick, save and edit its own entry, also when it is selected in another case, but
    // may not delete itself.
    QTest::newRow("clerk ticks all of itself") << c01 << c01 << Action::TickAll << ok;
    QTest::newRow("clerk ticks all of itself, other case") << c01 << QStringLiteral("C01") << Action::TickAll << ok;
    QTest::newRow("clerk saves its own rights") << c01 << c01 << Action::SaveRights << ok;
    QTest::newRow("clerk edits itself") << c01 << c01 << Action::Edit << ok;
    QTest::newRow("clerk deletes itself") << c01 << c01 << Action::Delete << NotAdminDelete;
    QTest::newRow("clerk ticks all of another") << c01 << c02 << Action::TickAll << NotAdminChange;
    QTest::newRow("clerk clears another") << c01 << c02 << Action::ClearAll << NotAdminChange;
    QTest::newRow("clerk saves another's rights") << c01 << c02 << Action::SaveRights << NotAdminSave;
    QTest::newRow("clerk edits another") << c01 << c02 << Action::Edit << NotAdminEdit;
    QTest::newRow("clerk deletes another") << c01 << c02 << Action::Delete << NotAdminDelete;
    QTest::newRow("clerk ticks all of admin") << c01 << kAdmin << Action::TickAll << NotAdminChange;
    // A clerk saving admin's rights gets AdminNoRights rather than NotAdminSave, so the check on
    // the target being admin comes first.
    QTest::newRow("clerk saves admin's rights") << c01 << kAdmin << Action::SaveRights << AdminNoRights;
    QTest::newRow("clerk edits admin") << c01 << kAdmin << Action::Edit << NotAdminEdit;
    // Only "admin" exactly is the administrator.
    QTest::newRow("ADMIN is no administrator") << QStringLiteral("ADMIN") << c01 << Action::Delete << NotAdminDelete;
}

// Checks refusal() first, then performs the same action through the store and compares what it
// stored before and after.
void TstOperators::administratorRules()
{
    QFETCH(QString, current);
    QFETCH(QString, selected);
    QFETCH(Action, action);
    QFETCH(QString, message);

    OperatorStore store(db(), current);
    QCOMPARE(store.refusal(action, selected), message);

    // The core refuses with the same message what the window would, and does it otherwise.
    const QString target = selected.trimmed().toLower();
    const QString nameBefore = db().scalar(QStringLiteral("SELECT UserName FROM ZlUserInfo WHERE UserCode=:c"),
                                           {{QStringLiteral("c"), target}}).toString();
    const int rowsBefore = count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode=:c"),
                                 {{QStringLiteral("c"), target}});
    QString thrown;
    try {
        switch (action) {
        case Action::TickAll:
        case Action::ClearAll:
            // Tick-all and clear-all change only the tree, so for them only refusal() is checked.
            return; // the tree only: nothing stored
        case Action::SaveRights: {
            // Every rights row of the target is ticked, so a permitted save must leave as many
            // ticked rows as there were rows.
            QList<QPair<int, bool>> all;
            for (const ModuleRight &r : store.rights(target))
                all.append({r.MainKey, true});
            // The untrimmed, mixed-case selection is passed on, so the store must normalise the
            // code itself.
            store.saveRights(selected, all);
            break;
        }
        case Action::Edit: {
            // Password, question and answer are blank, which Edit mode accepts, as the "editing
            // needs no question" row of validationOrder shows.
            OperatorInput in = input(target, QStringLiteral("改名"), QString(), QString(), QString());
            store.edit(in);
            break;
        }
        case Action::Delete:
            store.remove(selected);
            break;
        }
    } catch (const OperatorRefused &e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, message);
    const QString nameAfter = db().scalar(QStringLiteral("SELECT UserName FROM ZlUserInfo WHERE UserCode=:c"),
                                          {{QStringLiteral("c"), target}}).toString();
    const int rowsAfter = count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode=:c"),
                                {{QStringLiteral("c"), target}});
    const int granted = count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode=:c AND CanPop=1"),
                              {{QStringLiteral("c"), target}});
    // After a refusal the name and the number of rights rows must be unchanged, and a clerk's
    // rows, unticked since init, must still have none ticked; admin's ticks are not checked.
    if (!message.isEmpty()) {
        QCOMPARE(nameAfter, nameBefore);
        QCOMPARE(rowsAfter, rowsBefore);
        if (target != kAdmin)
            QCOMPARE(granted, 0);
    } else if (action == Action::SaveRights) {
        QCOMPARE(granted, rowsBefore);
    } else if (action == Action::Edit) {
        QCOMPARE(nameAfter, QStringLiteral("改名"));
    } else if (action == Action::Delete) {
        // A permitted delete must remove the operator and every one of its rights rows.
        QVERIFY(!store.find(target));
        QCOMPARE(rowsAfter, 0);
    }
}

// The catalogue table must hold one row per rightsCatalogue() entry, and c01 must have as many
// rights rows, all with CanPop 0.
void TstOperators::addCopiesTheCatalogueUnticked()
{
    const int catalogue = count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlFunModule"));
    QCOMPARE(catalogue, int(rightsCatalogue().size()));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c01'")), catalogue);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c01' AND CanPop<>0")), 0);
    // Row for row the catalogue's keys and names.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule m JOIN ZlFunModule f ON f.MainKey=m.MainKey "
                                        "AND f.UpKey=m.UpKey AND f.ModuleEnName=m.ModuleEnName AND f.IfForm=m.IfForm "
                                        "WHERE m.UserCode='c01'")),
             catalogue);
    // The tree reads parents before their children.
    const QList<ModuleRight> rights = OperatorStore(db(), kAdmin).rights(QStringLiteral("c01"));
    // seen holds the keys already read; each row must be top level (UpKey 0) or have its parent
    // among them, and QVERIFY2 names the module that breaks the order.
    QSet<int> seen;
    for (const ModuleRight &r : rights) {
        QVERIFY2(r.UpKey == 0 || seen.contains(r.UpKey), qPrintable(r.ModuleEnName));
        seen.insert(r.MainKey);
    }
}

// A new operator with a password must be able to log in at once, and after only mmSXCH is ticked,
// that must be the only granted entry in its menu.
void TstOperators::newOperatorSeesOnlyWhatIsGranted()
{
    OperatorStore store(db(), kAdmin);
    store.add(input(QStringLiteral("ship"), QStringLiteral("出库员"), QStringLiteral("s3cret")));
    QCOMPARE(LoginStore(db()).check(QStringLiteral("ship"), QStringLiteral("出库员"), QStringLiteral("s3cret")),
             LoginStore::Outcome::Ok);

    QList<QPair<int, bool>> states;
    for (const ModuleRight &r : store.rights(QStringLiteral("ship")))
        states.append({r.MainKey, r.ModuleEnName == QLatin1String("mmSXCH")});
    store.saveRights(QStringLiteral("ship"), states);

    QStringList granted;
    for (const ModuleRight &r : RightsStore(db()).menuRights(QStringLiteral("ship")))
        if (r.CanPop == 1)
            granted << r.ModuleEnName;
    QCOMPARE(granted, QStringList{QStringLiteral("mmSXCH")});
    // menuRights lists every catalogue entry with IfForm=1, ticked or not, so its size matches
    // that count.
    QCOMPARE(RightsStore(db()).menuRights(QStringLiteral("ship")).size(),
             count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlFunModule WHERE IfForm=1")));
}

// Removing c01 must take its account and rights rows, while c02's rights rows stay.
void TstOperators::deleteTakesTheRightsRows()
{
    OperatorStore(db(), kAdmin).remove(QStringLiteral("c01"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserInfo WHERE UserCode='c01'")), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c01'")), 0);
    QVERIFY(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c02'")) > 0);
}

// Saving rights must be all or nothing: when one update fails, SalesError is thrown and c01 must
// end with no row ticked.
void TstOperators::rightsSaveFailingHalfWayChangesNothing()
{
    OperatorStore store(db(), kAdmin);
    const QList<ModuleRight> rights = store.rights(QStringLiteral("c01"));
    // More than ten rows ensure that the refused row in the middle has earlier rows that were
    // already updated, for example index 10 of 20.
    QVERIFY(rights.size() > 10);
    // The update of a node in the middle fails: those before it were already written.
    failUpdatesOf(db(), rights[rights.size() / 2].MainKey);
    QList<QPair<int, bool>> all;
    for (const ModuleRight &r : rights)
        all.append({r.MainKey, true});
    QVERIFY_THROWS_EXCEPTION(SalesError, store.saveRights(QStringLiteral("c01"), all));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE CanPop=1 AND UserCode='c01'")), 0);
}

// c02 no longer has a row for MainKey 1, so c01's key list names a right that c02 lacks; the save
// must throw and leave no operator's row ticked, admin's included.
void TstOperators::rightsSaveForKeysOfAnotherOperatorChangesNothing()
{
    OperatorStore store(db(), kAdmin);
    db().run(QStringLiteral("DELETE FROM ZlUserModule WHERE UserCode='c02' AND MainKey=1"));
    QList<QPair<int, bool>> all;
    for (const ModuleRight &r : store.rights(QStringLiteral("c01")))
        all.append({r.MainKey, true});
    QVERIFY_THROWS_EXCEPTION(SalesError, store.saveRights(QStringLiteral("c02"), all));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE CanPop=1")), 0);
}

// Each row gives the input, whether it is validated for adding or editing, the field blamed as an
// int (-1 for none), and the message; several rows break two checks at once to show which one is
// reported.
void TstOperators::validationOrder_data()
{
    QTest::addColumn<OperatorInput>("in");
    QTest::addColumn<bool>("adding");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");

    using F = OperatorProblem::Field;
    // row copies the sound input and applies one change to the copy.
    const auto row = [](OperatorInput in, std::function<void(OperatorInput &)> change) {
        change(in);
        return in;
    };
    // c09 is a code that is not taken, and both password fields hold "ab.c".
    const OperatorInput good = input(QStringLiteral("c09"), QStringLiteral("王五"), QStringLiteral("ab.c"));
    // With code, name, question and answer blank, the passwords differing and no state chosen, the
    // blank code is reported first.
    QTest::newRow("everything blank: the code first")
        << OperatorInput{{}, {}, QStringLiteral("x"), QStringLiteral("y"), -1, {}, {}, {}} << true << int(F::Code)
        << QStringLiteral("用户编码不能为空。");
    QTest::newRow("code with a blank inside") << row(good, [](auto &i) { i.UserCode = QStringLiteral("c 9"); }) << true
                                              << int(F::Code) << OperatorMessages::IllegalCode;
    QTest::newRow("code in Chinese") << row(good, [](auto &i) { i.UserCode = QStringLiteral("张"); }) << true
                                     << int(F::Code) << OperatorMessages::IllegalCode;
    // Blanks, Chinese characters and eleven characters all get the same IllegalCode message.
    QTest::newRow("code of eleven") << row(good, [](auto &i) { i.UserCode = QStringLiteral("abcdefghijk"); }) << true
                                    << int(F::Code) << OperatorMessages::IllegalCode;
    // When both the name and the question are blank, the name is reported first.
    QTest::newRow("name blank before the question")
        << row(good, [](auto &i) { i.UserName = QStringLiteral("  "); i.UserWenTi.clear(); }) << true << int(F::Name)
        << QStringLiteral("用户名称不能为空。");
    // A blank question is reported before passwords that do not match.
    QTest::newRow("question blank before the passwords")
        << row(good, [](auto &i) { i.UserWenTi.clear(); i.PasswordAgain = QStringLiteral("zz"); }) << true
        << int(F::Question) << QStringLiteral("请输入密码提示问题，用于找回密码。");
    QTest::newRow("answer blank") << row(good, [](auto &i) { i.UserDaan = QStringLiteral(" "); }) << true
                                  << int(F::Answer) << QStringLiteral("请输入密码提示问题的回答，用于找回客码。");
    // In Edit mode the question and answer may be blank, and the existing code c01 is not reported
    // as taken.
    QTest::newRow("editing needs no question")
        << row(good, [](auto &i) { i.UserCode = QStringLiteral("c01"); i.UserWenTi.clear(); i.UserDaan.clear(); })
        << false << -1 << QString();
    QTest::newRow("password with a blank inside") << row(good, [](auto &i) { i.Password = QStringLiteral("a b"); })
                                                  << true << int(F::Password) << OperatorMessages::IllegalPassword;
    QTest::newRow("NUL in the name") << row(good, [](auto &i) { i.UserName = QStringLiteral("王") + QChar(0); }) << true
                                     << int(F::Name) << OperatorMessages::NulCharacter;
    QTest::newRow("NUL in the answer") << row(good, [](auto &i) { i.UserDaan = QChar(0) + QStringLiteral("答"); })
                                       << true << int(F::Answer) << OperatorMessages::NulCharacter;
    // The note is checked for NUL characters when editing as well.
    QTest::newRow("NUL in the note, when editing")
        << row(good, [](auto &i) { i.UserCode = QStringLiteral("c01"); i.UserNote = QStringLiteral("a") + QChar(0); })
        << false << int(F::Note) << OperatorMessages::NulCharacter;
    QTest::newRow("passwords differ") << row(good, [](auto &i) { i.PasswordAgain = QStringLiteral("abc"); }) << true
                                      << int(F::PasswordAgain) << QStringLiteral("两次输入的用户密码不一致，请重新输入。");
    // Blanks around the second password are ignored, so it matches "ab.c".
    QTest::newRow("blanks around the passwords do not count")
        << row(good, [](auto &i) { i.PasswordAgain = QStringLiteral(" ab.c "); }) << true << -1 << QString();
    QTest::newRow("no state") << row(good, [](auto &i) { i.UseState = -1; }) << true << int(F::State)
                              << QStringLiteral("请选择该用户的状态。");
    // Disabling the built-in account is refused when editing, even when its code is written
    // "Admin".
    QTest::newRow("admin disabled") << row(good, [](auto &i) { i.UserCode = QStringLiteral("Admin"); i.UseState = 0; })
                                    << false << int(F::State) << QStringLiteral("系统内置帐号，不能停用。");
    // Codes are compared regardless of case when checking whether they are already taken.
    QTest::newRow("code taken") << row(good, [](auto &i) { i.UserCode = QStringLiteral("c01"); }) << true << int(F::Code)
                                << QStringLiteral("系统已存在相同的用户编码，请重新输入。");
    QTest::newRow("code taken in another case") << row(good, [](auto &i) { i.UserCode = QStringLiteral("C02"); }) << true
                                                << int(F::Code) << QStringLiteral("系统已存在相同的用户编码，请重新输入。");
    // Adding "ADMIN" is reported as a taken code, because admin already exists, before any
    // built-in check runs.
    QTest::newRow("admin is taken before it is built in")
        << row(good, [](auto &i) { i.UserCode = QStringLiteral("ADMIN"); }) << true << int(F::Code)
        << QStringLiteral("系统已存在相同的用户编码，请重新输入。");
    // Using the built-in account's name is blamed on the Code field.
    QTest::newRow("the built-in name") << row(good, [](auto &i) { i.UserName = OperatorStore::AdminName; }) << true
                                       << int(F::Code) << QStringLiteral("该用户为系统内置帐户，不能添加，请重新输入。");
    QTest::newRow("sound input") << good << true << -1 << QString();
}

// For Add rows, add() must throw OperatorRefused with the same message validate() gave, and the
// row count must grow by exactly one only when the input was accepted.
void TstOperators::validationOrder()
{
    QFETCH(OperatorInput, in);
    QFETCH(bool, adding);
    QFETCH(int, field);
    QFETCH(QString, message);
    OperatorStore store(db(), kAdmin);
    const auto problem = store.validate(in, adding ? OperatorStore::Mode::Add : OperatorStore::Mode::Edit);
    QCOMPARE(problem ? problem->message : QString(), message);
    QCOMPARE(problem ? int(problem->field) : -1, field);
    // Edit rows are only validated; no edit is performed.
    if (!adding)
        return;
    const int before = count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserInfo"));
    QString thrown;
    try {
        store.add(in);
    } catch (const OperatorRefused &e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, message);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserInfo")), before + (message.isEmpty() ? 1 : 0));
}

// When editing, a blank password, question and answer keep their stored values, while the name and
// note change.
void TstOperators::editKeepsBlankSecrets()
{
    OperatorStore store(db(), kAdmin);
    store.add(input(QStringLiteral("c05"), QStringLiteral("赵六"), QStringLiteral("old"), QStringLiteral("我的生日是多少"),
                    QStringLiteral("0101")));
    // The column name is put into the SQL text because a column cannot be bound as a parameter;
    // the code c05 is a fixed literal.
    const auto stored = [&](const char *column) {
        return db().scalar(QStringLiteral("SELECT %1 FROM ZlUserInfo WHERE UserCode='c05'").arg(QLatin1String(column))).toString();
    };
    const QString password = stored("UserPassWord");
    const QString answer = stored("UserDaan");

    OperatorInput in = input(QStringLiteral("c05"), QStringLiteral("赵六六"), QString(), QString(), QString());
    in.UserNote = QStringLiteral("夜班");
    store.edit(in);
    QCOMPARE(stored("UserName"), QStringLiteral("赵六六"));
    QCOMPARE(stored("UserNote"), QStringLiteral("夜班"));
    QCOMPARE(stored("UserPassWord"), password);
    QCOMPARE(stored("UserDaan"), answer);
    QCOMPARE(stored("UserWenTi"), QStringLiteral("我的生日是多少"));
    // The old password must still log in after the edit that left it blank.
    QCOMPARE(LoginStore(db()).check(QStringLiteral("c05"), QStringLiteral("x"), QStringLiteral("old")), LoginStore::Outcome::Ok);

    // A second edit sets a new password and disables the account: login reports Disabled, and the
    // stored hash must verify the new password.
    in.Password = in.PasswordAgain = QStringLiteral("new");
    in.UseState = 0;
    store.edit(in);
    QCOMPARE(LoginStore(db()).check(QStringLiteral("c05"), QStringLiteral("x"), QStringLiteral("new")),
             LoginStore::Outcome::Disabled);
    QVERIFY(PasswordHash::verify(QStringLiteral("new"), stored("UserPassWord")));
}

// The password and the answer must both be stored as salted hashes, with no part of the answer's
// text in the stored value.
void TstOperators::secretsAreStoredAsHashes()
{
    OperatorStore(db(), kAdmin).add(input(QStringLiteral("c07"), QStringLiteral("钱七"), QStringLiteral("pw~7"),
                                          QStringLiteral("我的家乡在那里"), QStringLiteral("  Suzhou ")));
    const QString password = db().scalar(QStringLiteral("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode='c07'")).toString();
    const QString answer = db().scalar(QStringLiteral("SELECT UserDaan FROM ZlUserInfo WHERE UserCode='c07'")).toString();
    QVERIFY(PasswordHash::isHash(password));
    QVERIFY(PasswordHash::isHash(answer));
    QVERIFY(!answer.contains(QStringLiteral("uzhou"), Qt::CaseInsensitive));
    // Answers compare trimmed and without regard to case.
    QVERIFY(OperatorStore::answerMatches(QStringLiteral("suZHOU"), answer));
    QVERIFY(!OperatorStore::answerMatches(QStringLiteral("Suzhou2"), answer));
    QVERIFY(!OperatorStore::answerMatches(QString(), QString()));
}

void TstOperators::codesWithQuotesAreBound()
{
    // A code that would end a pasted string literal reads no other operator's rights.
    OperatorStore store(db(), kAdmin);
    // The quoted code is bound as a value, so it matches no operator, giving no rights and no
    // find.
    QVERIFY(store.rights(QStringLiteral("x' OR '1'='1")).isEmpty());
    QVERIFY(!store.find(QStringLiteral("c01' --")));
}

// Each row is an SQL statement that breaks one thing, plus a fragment of the single problem
// checkOperators must report; the sound row runs nothing and expects no problems.
void TstOperators::checkFindsBrokenOperators_data()
{
    QTest::addColumn<QString>("breakIt");
    QTest::addColumn<QString>("problem");
    QTest::newRow("sound") << QString() << QString();
    QTest::newRow("plain password") << "UPDATE ZlUserInfo SET UserPassWord='secret' WHERE UserCode='c01'"
                                    << "操作员 c01 的密码不是加盐散列。";
    QTest::newRow("plain answer") << "UPDATE ZlUserInfo SET UserDaan='Hangzhou' WHERE UserCode='c02'"
                                  << "操作员 c02 的提示答案不是加盐散列。";
    QTest::newRow("admin disabled") << "UPDATE ZlUserInfo SET UseState=0 WHERE UserCode='admin'" << "操作员 admin 被停用。";
    // The rights row of the lowest child key in the catalogue is moved under another parent, so it
    // no longer matches the catalogue.
    QTest::newRow("right under the wrong parent")
        << "UPDATE ZlUserModule SET UpKey=UpKey+1 WHERE UserCode='c01' AND UpKey<>0 AND MainKey=(SELECT MIN(MainKey) "
           "FROM ZlFunModule WHERE UpKey<>0)"
        << "与功能目录不符";
    // C01 is inserted as a copy of c01 with the same hash, so two codes differ only in case.
    QTest::newRow("codes differing in case") << "INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) "
                                                "SELECT 'C01', 'x', UserPassWord, 1 FROM ZlUserInfo WHERE UserCode='c01'"
                                             << "操作员编码 c01 仅大小写不同";
}

// Runs the breaking SQL, then requires exactly one problem containing the fragment; QVERIFY2
// prints the full problem text if it does not match.
void TstOperators::checkFindsBrokenOperators()
{
    QFETCH(QString, breakIt);
    QFETCH(QString, problem);
    if (!breakIt.isEmpty())
        db().run(breakIt);
    const QStringList problems = checkOperators(db());
    if (problem.isEmpty()) {
        QCOMPARE(problems, QStringList());
        return;
    }
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
}

QTEST_GUILESS_MAIN(TstOperators)
#include "tst_operators.moc"
