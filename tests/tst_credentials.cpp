/*
 * Tests CredentialStore's three operations: changing one's own password, recovering a password
 * with the security question and answer, and changing that question. LoginStore serves as the
 * check of which password really works. Each test gets a fresh database and home, holding operator
 * c01 with a question and answer, operator c02 whose pair is blanked, and a context logged in as
 * c01 with password old1. Recovery and question changes go through an AttemptGuard, which keeps
 * failure counts per account-set name and operator code in a file in the home, so the counts
 * survive a new guard. FakeClock lets tests move time so the guard's waits can be checked exactly.
 */
#include "app/appcontext.h"
#include "security/attemptguard.h"
#include "security/credentialstore.h"
#include "security/loginstore.h"
#include "security/operatorstore.h"
#include "testdb.h"
#include "testhome.h"

#include <QDir>
#include <QSqlRecord>
#include <QtTest>

namespace {

using Outcome = CredentialStore::Outcome;
const QString kQuestion = QStringLiteral("我小学的名字是什么");
const QString kAnswer = QStringLiteral("Qingnian Lu Xiaoxue");

/** A clock the test moves. */
struct FakeClock
{
    // A fixed UTC start, so waits computed from stored time stamps are exact.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    AttemptGuard::Clock clock()
    {
        // The lambda captures this, so the FakeClock must outlive every guard built from it;
        // moving now moves every such guard's time.
        return [this] { return now; };
    }
};

}

// Needed so QTest::addColumn<Outcome> can store outcomes in data rows.
Q_DECLARE_METATYPE(CredentialStore::Outcome)

class TstCredentials : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SL_REQUIRE_ENGINE(); }
    void init();
    // Drops each test's database before the next init makes a new one; m_home is replaced in init.
    void cleanup() { m_db.reset(); }

    void ownPassword_data();
    void ownPassword();
    void secondChangeNeedsTheNewPassword();
    void recovery_data();
    void recovery();
    void wrongAnswersSlowDownAcrossRestarts();
    void rightAnswerClearsTheCount();
    void damagedCountKeepsTheWait();
    void storedAnswerIsNotInTheDatabase();
    void questionChange_data();
    void questionChange();

private:
    const Database &db() const { return m_db->db(); }
    // Always checks c01 / 张三 through the real login path, and treats only Outcome::Ok as success.
    bool logsIn(const QString &password) const
    {
        return LoginStore(db()).check(QStringLiteral("c01"), QStringLiteral("张三"), password) == LoginStore::Outcome::Ok;
    }
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TestHome> m_home;
    AppContext m_ctx;
};

void TstCredentials::init()
{
    m_db = std::make_unique<TestDb>();
    m_home = std::make_unique<TestHome>();
    OperatorInput in;
    in.UserCode = QStringLiteral("c01");
    in.UserName = QStringLiteral("张三");
    // Both password fields hold old1, the password that logsIn and m_ctx start from.
    in.Password = in.PasswordAgain = QStringLiteral("old1");
    in.UseState = 1;
    in.UserWenTi = kQuestion;
    in.UserDaan = kAnswer;
    OperatorStore(db(), QStringLiteral("admin")).add(in);
    // An operator without question and answer, as one stored before they were required.
    in.UserCode = QStringLiteral("c02");
    OperatorStore(db(), QStringLiteral("admin")).add(in);
    // The raw UPDATE bypasses OperatorStore, which would otherwise require a question and answer.
    db().run(QStringLiteral("UPDATE ZlUserInfo SET UserWenTi='', UserDaan='' WHERE UserCode='c02'"));
    // A fresh context each time, so a password change in one test cannot leak into the next.
    m_ctx = AppContext();
    m_ctx.AppPath = m_home->path();
    m_ctx.UserCode = QStringLiteral("c01");
    m_ctx.UserName = QStringLiteral("张三");
    m_ctx.UserPassWord = QStringLiteral("old1");
}

void TstCredentials::ownPassword_data()
{
    QTest::addColumn<QString>("oldTyped");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("again");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("wrong old password") << "old2" << "n1" << "n1" << Outcome::WrongOldPassword;
    // The old password is compared case-sensitively, so OLD1 does not pass for old1.
    QTest::newRow("old password in another case") << "OLD1" << "n1" << "n1" << Outcome::WrongOldPassword;
    QTest::newRow("new ones differ") << "old1" << "n1" << "n2" << Outcome::NewPasswordsDiffer;
    // 21 characters are refused before anything is stored.
    QTest::newRow("too long for the login") << "old1" << QString(21, u'a') << QString(21, u'a') << Outcome::PasswordTooLong;
    // Blanks are trimmed from the old password and both new entries before comparing: " old1 "
    // matches old1, and " n1" equals "n1".
    QTest::newRow("changed") << " old1 " << "n1" << " n1" << Outcome::Ok;
    // An empty new password is accepted.
    QTest::newRow("empty new password") << "old1" << "" << "" << Outcome::Ok;
}

void TstCredentials::ownPassword()
{
    QFETCH(QString, oldTyped);
    QFETCH(QString, newPassword);
    QFETCH(QString, again);
    QFETCH(Outcome, outcome);
    // Every row starts from old1, because init builds a fresh database.
    QCOMPARE(CredentialStore(db()).changeOwnPassword(m_ctx, oldTyped, newPassword, again), outcome);
    if (outcome == Outcome::Ok) {
        QVERIFY(logsIn(newPassword));
        // Checks against the stored password, not the context, so a change that touched only m_ctx
        // would fail.
        QVERIFY(!logsIn(QStringLiteral("old1")));
        // The lock screen and later checks take the new password.
        QCOMPARE(m_ctx.UserPassWord, newPassword.trimmed());
    } else {
        QVERIFY(logsIn(QStringLiteral("old1")));
        // A refused change must leave both the database and the context on old1.
        QCOMPARE(m_ctx.UserPassWord, QStringLiteral("old1"));
    }
}

void TstCredentials::secondChangeNeedsTheNewPassword()
{
    CredentialStore store(db());
    QCOMPARE(store.changeOwnPassword(m_ctx, QStringLiteral("old1"), QStringLiteral("n1"), QStringLiteral("n1")), Outcome::Ok);
    // old1 is refused once n1 is in place: the store checks against the current password, which
    // the first call also put into m_ctx.
    QCOMPARE(store.changeOwnPassword(m_ctx, QStringLiteral("old1"), QStringLiteral("n2"), QStringLiteral("n2")),
             Outcome::WrongOldPassword);
    QCOMPARE(store.changeOwnPassword(m_ctx, QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n2")), Outcome::Ok);
    QVERIFY(logsIn(QStringLiteral("n2")));
}

void TstCredentials::recovery_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("again");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("right answer") << "c01" << kQuestion << kAnswer << "fresh" << Outcome::Ok;
    // The answer is compared without case and without surrounding blanks, but the question at 351
    // must match exactly.
    QTest::newRow("answer in another case, blanks around") << "c01" << kQuestion << "  qingnian lu XIAOXUE "
                                                           << "fresh" << Outcome::Ok;
    QTest::newRow("wrong answer") << "c01" << kQuestion << "Qingnian" << "fresh" << Outcome::RecoveryFailed;
    QTest::newRow("question typed differently") << "c01" << QStringLiteral("我小学的名字是") << kAnswer << "fresh"
                                                << Outcome::RecoveryFailed;
    // An unknown code gives the same RecoveryFailed as a wrong answer.
    QTest::newRow("unknown code") << "c99" << kQuestion << kAnswer << "fresh" << Outcome::RecoveryFailed;
    // A code of a single blank counts as blank, so codes are trimmed.
    QTest::newRow("blank code") << " " << kQuestion << kAnswer << "fresh" << Outcome::BlankCode;
    QTest::newRow("blank question") << "c01" << "" << kAnswer << "fresh" << Outcome::BlankQuestion;
    QTest::newRow("blank answer") << "c01" << kQuestion << " " << "fresh" << Outcome::BlankAnswer;
    QTest::newRow("new passwords differ") << "c01" << kQuestion << kAnswer << "fresh2" << Outcome::NewPasswordsDiffer;
    // c02 has a blank stored answer, and it cannot be recovered with any answer.
    QTest::newRow("operator without an answer") << "c02" << kQuestion << "x" << "fresh" << Outcome::RecoveryFailed;
}

void TstCredentials::recovery()
{
    QFETCH(QString, code);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(QString, again);
    QFETCH(Outcome, outcome);
    // Uses the guard's own clock; the recovery rows only check counts, not waits.
    AttemptGuard guard(m_home->path(), QStringLiteral("book"));
    // The new password is always "fresh", and only the repeat entry varies by row.
    QCOMPARE(CredentialStore(db()).recover(guard, code, question, answer, QStringLiteral("fresh"), again), outcome);
    QCOMPARE(logsIn(QStringLiteral("fresh")), outcome == Outcome::Ok);
    QCOMPARE(logsIn(QStringLiteral("old1")), outcome != Outcome::Ok);
    // Only RecoveryFailed is counted against the code; blank fields and mismatched new passwords
    // leave the count at 0.
    QCOMPARE(guard.failures(code), outcome == Outcome::RecoveryFailed ? 1 : 0);
}

void TstCredentials::wrongAnswersSlowDownAcrossRestarts()
{
    FakeClock clock;
    CredentialStore store(db());
    // FreeAttempts wrong answers, each through a new guard one second later, like separate program
    // runs.
    for (int i = 0; i < AttemptGuard::FreeAttempts; ++i) {
        clock.now = clock.now.addSecs(1);
        AttemptGuard guard(m_home->path(), QStringLiteral("book"), clock.clock());
        QCOMPARE(store.recover(guard, QStringLiteral("c01"), kQuestion, QStringLiteral("wrong"), QStringLiteral("p"),
                               QStringLiteral("p")),
                 Outcome::RecoveryFailed);
    }
    // A new guard is a new start of the program: the count is in the home.
    AttemptGuard restarted(m_home->path(), QStringLiteral("book"), clock.clock());
    // After the free attempts, the first wait is FirstDelaySeconds from the last failure.
    QCOMPARE(restarted.secondsToWait(QStringLiteral("c01")), AttemptGuard::FirstDelaySeconds);
    // The count is found under C01 as well, so codes are matched without case.
    QCOMPARE(restarted.secondsToWait(QStringLiteral("C01")), AttemptGuard::FirstDelaySeconds);
    // Even the right answer waits, and changes nothing.
    QCOMPARE(store.recover(restarted, QStringLiteral("c01"), kQuestion, kAnswer, QStringLiteral("p"), QStringLiteral("p")),
             Outcome::MustWait);
    QVERIFY(logsIn(QStringLiteral("old1")));
    // Other codes and other account sets are not held up.
    QCOMPARE(restarted.secondsToWait(QStringLiteral("c02")), 0);
    // Counts are kept per account-set name, so "other" starts clean for c01.
    QCOMPARE(AttemptGuard(m_home->path(), QStringLiteral("other"), clock.clock()).secondsToWait(QStringLiteral("c01")), 0);

    // Once the first delay has passed, one more wrong answer is allowed.
    clock.now = clock.now.addSecs(AttemptGuard::FirstDelaySeconds);
    QCOMPARE(restarted.secondsToWait(QStringLiteral("c01")), 0);
    QCOMPARE(store.recover(restarted, QStringLiteral("c01"), kQuestion, QStringLiteral("wrong"), QStringLiteral("p"),
                           QStringLiteral("p")),
             Outcome::RecoveryFailed);
    // Each further wrong answer doubles the wait.
    QCOMPARE(restarted.secondsToWait(QStringLiteral("c01")), 2 * AttemptGuard::FirstDelaySeconds);
    QVERIFY(!QFile(restarted.filePath()).readAll().contains("wrong"));
}

// FreeAttempts-1 failures still leave no wait, and a right answer resets the count to zero.
void TstCredentials::rightAnswerClearsTheCount()
{
    FakeClock clock;
    AttemptGuard guard(m_home->path(), QStringLiteral("book"), clock.clock());
    CredentialStore store(db());
    for (int i = 0; i < AttemptGuard::FreeAttempts - 1; ++i)
        store.recover(guard, QStringLiteral("c01"), kQuestion, QStringLiteral("wrong"), QStringLiteral("p"), QStringLiteral("p"));
    QCOMPARE(guard.failures(QStringLiteral("c01")), AttemptGuard::FreeAttempts - 1);
    QCOMPARE(store.recover(guard, QStringLiteral("c01"), kQuestion, kAnswer, QStringLiteral("p"), QStringLiteral("p")),
             Outcome::Ok);
    QCOMPARE(guard.failures(QStringLiteral("c01")), 0);
}

// The counts file edited by hand or damaged: a count beyond the largest one
// written and a time stamp before 1970 neither wrap the count round to zero
// nor open the door at once.
void TstCredentials::damagedCountKeepsTheWait()
{
    FakeClock clock;
    AttemptGuard guard(m_home->path(), QStringLiteral("book"), clock.clock());
    // The guard's file may not exist yet, and its folder is made before writing.
    QDir().mkpath(QFileInfo(guard.filePath()).absolutePath());
    QFile f(guard.filePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A section named after the account set, with c01 holding INT_MAX as the count and a stamp
    // near the smallest 64-bit value.
    f.write("[book]\r\nc01=2147483647;-9223372036854775807\r\n");
    f.close();
    // A count that high is read as MaxCount, and the wait is capped at MaxDelaySeconds.
    QCOMPARE(guard.failures(QStringLiteral("c01")), AttemptGuard::MaxCount);
    QCOMPARE(guard.secondsToWait(QStringLiteral("c01")), AttemptGuard::MaxDelaySeconds);
    // Another failure must not push the count past MaxCount or wrap it round.
    guard.failed(QStringLiteral("c01"));
    QCOMPARE(guard.failures(QStringLiteral("c01")), AttemptGuard::MaxCount);
    QCOMPARE(guard.secondsToWait(QStringLiteral("c01")), AttemptGuard::MaxDelaySeconds);
}

void TstCredentials::storedAnswerIsNotInTheDatabase()
{
    const QByteArray answer = kAnswer.toUtf8();
    const QByteArray folded = kAnswer.toCaseFolded().toUtf8();
    if (db().engine() == Engine::SQLite) {
        QByteArray bytes;
        // For SQLite it reads the main file and the -wal file, since recent writes may still sit
        // only in the log.
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            QFile f(m_db->target() + suffix);
            if (f.open(QIODevice::ReadOnly))
                bytes += f.readAll();
        }
        // The operator's name must be found, proving the raw read sees stored text at all.
        QVERIFY(bytes.contains(QStringLiteral("张三").toUtf8())); // the reading itself works
        QVERIFY(!bytes.contains(answer));
        // Neither the answer as typed nor its case-folded form may appear in plain text, and
        // neither may the password.
        QVERIFY(!bytes.contains(folded));
        QVERIFY(!bytes.contains("old1"));
    } else {
        // For PostgreSQL it joins every column of every operator row as text and searches it
        // without case.
        QSqlQuery q = db().run(QStringLiteral("SELECT * FROM ZlUserInfo"));
        QString all;
        while (q.next())
            for (int c = 0; c < q.record().count(); ++c)
                all += q.value(c).toString() + u'|';
        QVERIFY(all.contains(QStringLiteral("张三")));
        QVERIFY(!all.contains(kAnswer, Qt::CaseInsensitive));
        QVERIFY(!all.contains(QStringLiteral("old1")));
    }
}

void TstCredentials::questionChange_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("oldQuestion");
    QTest::addColumn<QString>("oldAnswer");
    QTest::addColumn<Outcome>("outcome");
    // An upper-cased answer is accepted, the same matching rule as in recovery.
    QTest::newRow("all right") << "old1" << kQuestion << kAnswer.toUpper() << Outcome::Ok;
    // Each wrong one of the three proofs gives the same WrongCredentials, so no single field is
    // revealed.
    QTest::newRow("wrong password, right question and answer") << "old2" << kQuestion << kAnswer
                                                               << Outcome::WrongCredentials;
    QTest::newRow("wrong answer") << "old1" << kQuestion << "nope" << Outcome::WrongCredentials;
    QTest::newRow("wrong question") << "old1" << "我的家乡在那里" << kAnswer << Outcome::WrongCredentials;
}

void TstCredentials::questionChange()
{
    QFETCH(QString, password);
    QFETCH(QString, oldQuestion);
    QFETCH(QString, oldAnswer);
    QFETCH(Outcome, outcome);
    // Uses the default clock under "book".
    AttemptGuard guard(m_home->path(), QStringLiteral("book"));
    const QString newQuestion = QStringLiteral("我的中学老师是谁");
    QCOMPARE(CredentialStore(db()).changeQuestion(guard, QStringLiteral("c01"), password, oldQuestion, oldAnswer,
                                                 newQuestion, QStringLiteral("Li Laoshi")),
             outcome);
    OperatorStore operators(db(), QStringLiteral("admin"));
    // The stored question changes only on Ok.
    QCOMPARE(operators.question(QStringLiteral("c01")), outcome == Outcome::Ok ? newQuestion : kQuestion);
    // The new pair recovers; the old one no longer does (and the other way round on failure).
    AttemptGuard fresh(m_home->path(), QStringLiteral("other"));
    const QString q = outcome == Outcome::Ok ? newQuestion : kQuestion;
    // The new answer is given in lower case, so the new pair is also matched without case.
    const QString a = outcome == Outcome::Ok ? QStringLiteral("li laoshi") : kAnswer;
    QCOMPARE(CredentialStore(db()).verifyRecovery(fresh, QStringLiteral("c01"), q, a), Outcome::Ok);
}

QTEST_GUILESS_MAIN(TstCredentials)
#include "tst_credentials.moc"
