#pragma once

// Shared by the parts of the fuzz-inputs case: the readers under test, the
// mutator that makes their inputs, and the worker that runs them.

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Database;

namespace Fuzz {

/** What a reader made of one input. */
struct Verdict
{
    enum Kind {
        Accepted,     ///< read as sound
        Refused,      ///< refused with the reader's own message
        Thrown,       ///< an exception left a reader that promises none, or one of a foreign type
        Inconsistent, ///< read, but what was read does not survive being written and read again; or refused without a reason
    };
    Kind kind = Accepted;
    QString detail;
};

class Scratch;

/** One reader of outside data and the files it is fed. */
struct Reader
{
    QString name;           ///< also the folder of its seeds
    QStringList seedDirs;   ///< seed folders it takes inputs from (its own name first)
    std::function<Verdict(const QString &file, Scratch &scratch)> read;
};

/** Every reader, in a fixed order. */
const QList<Reader> &readers();
const Reader *reader(const QString &name);

/** A folder and an account set for the readers that need a home or a database; made on first use. */
class Scratch
{
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    /** A fresh empty folder (ending in "/") for one input. */
    QString freshHome();
    /** The scratch account set (SQLite), for the import check. */
    const Database &database();
    /** A product class of that account set. */
    int productClass();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

/** Writes the committed seeds with the program's own writers into `dir`/<reader>/. False with a message on stderr. */
bool writeSeeds(const QString &dir);

/** A seed: its bytes and its file name (the suffix tells the reader what it is). */
struct Seed
{
    QString name;
    QByteArray bytes;
};

/**
 * Makes inputs from seeds with a fixed random source: bit flips, bytes
 * replaced, inserted, deleted or repeated, cuts, two seeds spliced, numbers
 * swapped for huge or negative ones, and for zip seeds the same done to the
 * inflated XML of a member before it is zipped again, so the XML parser sees
 * the damage instead of the zip checksum.
 */
class Mutator
{
public:
    Mutator(quint32 seed, QString scratchFile);

    /** A mutant of seeds[index]; the others are the partners of splices. */
    QByteArray mutate(const QList<Seed> &seeds, int index);

private:
    QByteArray mutateBytes(QByteArray data, const QList<Seed> &seeds, bool text);
    QByteArray mutateZip(const Seed &seed, const QList<Seed> &seeds);
    QByteArray replaceNumber(QByteArray data);
    QByteArray token();
    int bounded(qsizetype n) { return n <= 0 ? 0 : int(m_random.bounded(quint32(n))); }

    QRandomGenerator m_random;
    QString m_scratch;
    QHash<QString, QList<QPair<QByteArray, QByteArray>>> m_members; // zip seeds taken apart, by name
};

bool isZip(const QByteArray &bytes);

}
