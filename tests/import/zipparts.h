#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

/**
 * The members of a zip file (an .xlsx) taken apart and put back together, so
 * tests can damage the XML inside a workbook and still hand the reader a
 * container whose checksums hold. Both go through `scratch`, a file the
 * caller owns.
 */
namespace ZipParts {

/** Member name and inflated content. */
using Part = QPair<QByteArray, QByteArray>;

/** The members in stored order; empty when `zip` is not a zip minizip can read. */
QList<Part> split(const QByteArray &zip, const QString &scratch);

/** A deflated zip of the members in order; empty when it cannot be written. */
QByteArray join(const QList<Part> &parts, const QString &scratch);

}
