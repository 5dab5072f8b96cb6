/*
 * Manages operators from the command line. user splits the arguments into positional words and
 * options, opens the account set's database, and dispatches on the first word to list, add, passwd
 * or rights. The store acts with the administrator's code. Passwords and answers come from
 * readSecret, which turns off terminal echo or reads lines from a pipe. For rights, the keys after
 * --grant and --revoke are resolved by resolveKey against the operator's current rights, merged
 * into one table of changes, and saved as the on/off state of every right.
 */
#include "usercommand.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "data/datamodule.h"
#include "security/attemptguard.h"
#include "security/operatorstore.h"

#include <QHash>

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace Cli {

namespace {

/**
 * Reads one secret line: from a terminal without echo (the prompt on stderr),
 * otherwise the next line of standard input. Nothing read is ever printed.
 */
bool readSecret(const char *prompt, QString *out)
{
    // The terminal's settings are saved and echo switched off only when stdin is a terminal;
    // reading from a pipe prints no prompt.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH discards input not yet read at the moment the mode changes.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool got = false;
    // Reads byte by byte up to a newline or end of input. got turns true on the first byte, so an
    // empty line returns true with an empty secret, while immediate end of input returns false.
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        got = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    if (tty) {
        // Echo is restored before returning, and a newline is printed because the user's Enter was
        // not echoed.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // Drops a trailing CR, so lines piped with CRLF ends give the same secret.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *out = QString::fromStdString(line);
    // Overwrites the std::string's bytes after they are copied into out.
    std::fill(line.begin(), line.end(), '\0');
    return got;
}

/** A new password: typed twice on a terminal, one line from a pipe. */
bool readNewPassword(Io io, QString *password)
{
    // A pipe supplies exactly one line here; end of input means no password was given.
    if (!readSecret("新密码: ", password)) {
        io.err << "no password given on standard input" << Qt::endl;
        return false;
    }
    if (isatty(STDIN_FILENO)) {
        QString again;
        readSecret("确认新密码: ", &again);
        // The two entries are compared after trimming, so differing leading or trailing spaces do
        // not count as a mismatch.
        if (again.trimmed() != password->trimmed()) {
            io.err << QStringLiteral("两次输入的新密码不一致，请重新输入。") << Qt::endl;
            return false;
        }
    }
    return true;
}

// Returns the argument after the first occurrence of name, or a null string when the option is
// absent or comes last.
QString optionValue(const QStringList &args, const QString &name)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// Keeps the arguments that are neither options nor option values. Example: rights u1 --grant 12
// mmSXCH --account 2 gives rights, u1. Because --grant and --revoke swallow every following word
// up to the next option, CODE must come before them.
QStringList positional(const QStringList &args)
{
    QStringList out;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QLatin1String("--"))) {
            // --grant/--revoke take the keys that follow; the others one value.
            if (args[i] == QLatin1String("--grant") || args[i] == QLatin1String("--revoke")) {
                while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                    ++i;
            } else {
                ++i;
            }
            continue;
        }
        out << args[i];
    }
    return out;
}

// Collects the words after every occurrence of option, so --grant may repeat: --grant 1 --grant 2
// gives 1, 2.
QStringList keysAfter(const QStringList &args, const QString &option)
{
    QStringList keys;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] != option)
            continue;
        while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
            keys << args[++i];
    }
    return keys;
}

/**
 * The rights that a KEY names: a MainKey number, a menu command's name
 * ("mmSXCH"), or a control under its command ("mmSXCH/btnAdd"). Names
 * compare without regard to case.
 */
QList<int> resolveKey(const QList<ModuleRight> &rights, const QString &key, QString *error)
{
    // A key that parses as an integer is treated only as a MainKey and must exist among the
    // rights.
    bool isNumber = false;
    const int number = key.toInt(&isNumber);
    QHash<int, const ModuleRight *> byKey;
    for (const ModuleRight &r : rights)
        byKey.insert(r.MainKey, &r);
    QList<int> found;
    if (isNumber) {
        if (byKey.contains(number))
            found << number;
    } else {
        // Without a slash, only top-level rights (UpKey 0) match. With a slash, the text before
        // the first slash must name the right's parent; for example, mmSXCH/btnAdd matches a
        // btnAdd whose UpKey points at the right named mmSXCH.
        const QString parent = key.contains(u'/') ? key.section(u'/', 0, 0) : QString();
        const QString name = key.contains(u'/') ? key.section(u'/', 1) : key;
        for (const ModuleRight &r : rights) {
            if (r.ModuleEnName.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const ModuleRight *up = byKey.value(r.UpKey);
            if (parent.isEmpty() ? r.UpKey == 0 : (up && up->ModuleEnName.compare(parent, Qt::CaseInsensitive) == 0))
                found << r.MainKey;
        }
    }
    // error is written only when nothing matched; a name that matches several rights yields them
    // all.
    if (found.isEmpty())
        *error = QStringLiteral("unknown right: %1 (a MainKey, a menu name such as mmSXCH, or mmSXCH/btnAdd)").arg(key);
    return found;
}

void printRights(const QList<ModuleRight> &rights, Io io)
{
    QHash<int, const ModuleRight *> byKey;
    for (const ModuleRight &r : rights)
        byKey.insert(r.MainKey, &r);
    // Parents first, each followed by its controls.
    for (const ModuleRight &r : rights) {
        // A right counts as top-level when its UpKey is 0 or points at no right in the list. Its
        // direct children are printed indented below it, with the parent's name as prefix.
        if (r.UpKey != 0 && byKey.contains(r.UpKey))
            continue;
        // [x] marks CanPop 1, the state saveRights later stores as on.
        io.out << (r.CanPop == 1 ? "[x] " : "[ ] ") << r.MainKey << ' ' << r.ModuleEnName << ' ' << r.ModuleChName << '\n';
        for (const ModuleRight &c : rights)
            if (c.UpKey == r.MainKey && c.MainKey != r.MainKey)
                io.out << "    " << (c.CanPop == 1 ? "[x] " : "[ ] ") << c.MainKey << ' ' << r.ModuleEnName << '/'
                       << c.ModuleEnName << ' ' << c.ModuleChName << '\n';
    }
    io.out.flush();
}

}

QString userUsage()
{
    return QStringLiteral(
        "  user list            list the operators (code, state, name, description)\n"
        "  user add CODE NAME --question TEXT [--state 0|1] [--note TEXT]\n"
        "                       add an operator without rights; reads the password and the\n"
        "                       reminder answer (a terminal: without echo, the password twice;\n"
        "                       otherwise one line each from standard input)\n"
        "  user passwd CODE     set an operator's password (read as above); `user passwd admin`\n"
        "                       lets the owner back in\n"
        "  user rights CODE [--grant KEY...] [--revoke KEY...]\n"
        "                       show an operator's rights, or change them in one transaction;\n"
        "                       KEY: a MainKey, a menu name (mmSXCH) or a control (mmSXCH/btnAdd);\n"
        "                       each user command takes [--account N] for another account set\n");
}

// Exit codes: 2 for a usage error or an unknown key, 1 for a refused or failed action,
// ExitDatabase when the account set cannot be opened, and 0 otherwise.
int user(const QString &appPath, const QStringList &args, Io io)
{
    const QStringList words = positional(args);
    if (words.isEmpty()) {
        io.err << "usage:\n" << userUsage() << Qt::flush;
        return 2;
    }
    const QString sub = words.first();
    AppContext ctx;
    ctx.AppPath = appPath;
    Tdm dm(ctx);
    // The database opens before the subcommand is checked, so even an unknown subcommand needs a
    // working account set.
    if (!openDataModule(ctx, dm, optionValue(args, QStringLiteral("--account")), io, HomeMode::Prepare))
        return ExitDatabase;
    // Whoever runs this holds the home folder: the administrator's rules apply.
    OperatorStore store(dm.ADOCon(), OperatorStore::AdminCode);
    try {
        // Each subcommand also demands its exact count of positional words; any other count falls
        // through to the usage text.
        if (sub == QLatin1String("list") && words.size() == 1) {
            for (const OperatorRow &r : store.operators())
                io.out << r.UserCode << '\t' << r.UseState << '\t' << r.UserName << '\t' << r.UserNote << '\n';
            io.out.flush();
            return 0;
        }
        if (sub == QLatin1String("add") && words.size() == 3) {
            OperatorInput in;
            in.UserCode = words[1];
            in.UserName = words[2];
            in.UserWenTi = optionValue(args, QStringLiteral("--question"));
            in.UserNote = optionValue(args, QStringLiteral("--note"));
            const QString state = optionValue(args, QStringLiteral("--state"));
            // --state accepts only 0 or 1 and defaults to 1; any other text goes to validate as
            // -1.
            in.UseState = state.isEmpty() ? 1 : state == QLatin1String("0") ? 0 : state == QLatin1String("1") ? 1 : -1;
            // The checks that need no secret come first, so nothing is asked for in vain.
            OperatorInput probe = in;
            probe.UserDaan = QStringLiteral("x");
            if (const auto problem = store.validate(probe, OperatorStore::Mode::Add)) {
                io.err << problem->message << Qt::endl;
                return 1;
            }
            if (!readNewPassword(io, &in.Password))
                return 1;
            // readNewPassword has already confirmed the password, so the second copy that add
            // expects is the same text.
            in.PasswordAgain = in.Password;
            if (!readSecret("提示问题的答案: ", &in.UserDaan)) {
                io.err << "no answer given on standard input" << Qt::endl;
                return 1;
            }
            store.add(in);
            io.out << "added: " << in.UserCode.trimmed() << Qt::endl;
            return 0;
        }
        if (sub == QLatin1String("passwd") && words.size() == 2) {
            const QString code = words[1].trimmed();
            // The operator must exist before any password is read.
            if (!store.find(code)) {
                io.err << OperatorMessages::NoSuchUser << Qt::endl;
                return 1;
            }
            QString password;
            if (!readNewPassword(io, &password))
                return 1;
            store.resetPassword(code, password);
            // After the reset, the attempt guard for this home and account set is told that the
            // code succeeded.
            AttemptGuard(ctx.AppPath, ctx.AccountSet).succeeded(code);
            io.out << "password set: " << code << Qt::endl;
            return 0;
        }
        if (sub == QLatin1String("rights") && words.size() == 2) {
            const QString code = words[1].trimmed();
            if (!store.find(code)) {
                io.err << OperatorMessages::NoSuchUser << Qt::endl;
                return 1;
            }
            const QStringList grant = keysAfter(args, QStringLiteral("--grant"));
            const QStringList revoke = keysAfter(args, QStringLiteral("--revoke"));
            QList<ModuleRight> rights = store.rights(code);
            // Without --grant or --revoke, the command only prints.
            if (grant.isEmpty() && revoke.isEmpty()) {
                printRights(rights, io);
                return 0;
            }
            // Permission to change rights is checked before any key is resolved.
            const QString why = store.refusal(OperatorStore::Action::SaveRights, code);
            if (!why.isEmpty()) {
                io.err << why << Qt::endl;
                return 1;
            }
            QHash<int, bool> changes;
            // Grants are entered into the table first and revokes after, so a key in both ends up
            // revoked: --grant 12 --revoke 12 leaves 12 off.
            for (const auto &[keys, on] : {std::pair{grant, true}, std::pair{revoke, false}}) {
                for (const QString &key : keys) {
                    QString error;
                    const QList<int> found = resolveKey(rights, key, &error);
                    if (found.isEmpty()) {
                        io.err << error << Qt::endl;
                        // An unknown key stops the whole command before saving, so no partial
                        // change is written.
                        return 2;
                    }
                    for (int k : found)
                        changes.insert(k, on);
                }
            }
            QList<QPair<int, bool>> states;
            // states carries every right with its final state, changed or not, and goes to
            // saveRights in one call.
            for (ModuleRight &r : rights) {
                if (changes.contains(r.MainKey))
                    r.CanPop = changes.value(r.MainKey) ? 1 : 0;
                states.append({r.MainKey, r.CanPop == 1});
            }
            store.saveRights(code, states);
            // The rights are read back from the store, so the listing shows what was saved.
            printRights(store.rights(code), io);
            return 0;
        }
    } catch (const SalesError &e) {
        io.err << e.message() << Qt::endl;
        return 1;
    }
    // Reached when the subcommand or its word count matched none of the cases above.
    io.err << "usage:\n" << userUsage() << Qt::flush;
    return 2;
}

}
