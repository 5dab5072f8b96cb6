#pragma once

#include "data/database.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

/** The arguments of a `--child MODE ARGS...` run, before any Qt object exists. */
struct ChildArgs
{
    int &argc;
    char **argv;
    int count() const { return argc > 3 ? argc - 3 : 0; }
    /** Argument `i` as given (empty when missing). */
    const char *raw(int i) const { return i < count() ? argv[3 + i] : ""; }
    QString text(int i) const { return QString::fromLocal8Bit(raw(i)); }
};

/** A case that could not finish; main prints it as an ERROR line and goes on. */
class BenchError : public std::runtime_error
{
public:
    explicit BenchError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

/** What every case gets from main. */
struct BenchEnv
{
    QString self;                      ///< this executable, started again for child modes
    QString tempRoot;                  ///< removed by main when every case has run
    std::optional<ServerParams> pg;    ///< from --pg; cases that need a server skip without it

    /** A new empty folder under the temporary root, ending in "/". */
    QString freshHome(const QString &name) const;
    /** freshHome() with what a first start writes: defaults, the empty template and the default account set. */
    QString seededHome(const QString &name) const;
};

/** The default account set's file in a seeded home. */
QString defaultSetFile(const QString &home);

/** Wall time of one call of `step`, in milliseconds. */
double elapsedMs(const std::function<void()> &step);
/** Runs `step` `runs` times and returns the median wall time in milliseconds. */
double medianMs(int runs, const std::function<void()> &step);

/**
 * Starts this executable as `--child MODE ARGS...` and waits for it to exit.
 * A child that fails throws with its stderr. Returns what it wrote to stdout.
 */
QByteArray runChild(const BenchEnv &env, const QString &mode, const QStringList &args,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

using Field = std::pair<QString, double>;
/** Prints "RESULT <case> key=value ..." with one decimal (two for ratios). */
void printResult(const QString &caseName, std::initializer_list<Field> fields);
void printSkip(const QString &caseName, const QString &why);
/** `a / b`, or 0 when b is 0. */
double ratio(double a, double b);
