#pragma once

#include "printkind.h"
#include "reporttemplate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class Database;

/**
 * The template files in the `Reports` folder of the program home: one per
 * name, `Reports/<name>.report`. The program carries a default for every print
 * kind and the delivery notes of `ZlReport`; a missing file is written from it.
 */
namespace ReportTemplates {

/** `appPath` + "Reports/". */
QString folder(const QString &appPath);
QString filePath(const QString &appPath, const QString &name);
/** A name that stays a plain file name: not blank, no path separators or characters file systems refuse. */
bool isValidName(const QString &name);

/** Names of the compiled-in templates, sorted. */
QStringList defaultNames();
/** The compiled-in text of a template; empty for an unknown name. */
QByteArray defaultText(const QString &name);
/** Writes each compiled-in template whose file is missing; returns the files written. Throws SalesError. */
QStringList writeMissingDefaults(const QString &appPath);

/**
 * Reads a template by name. Throws SalesError: ReportMessages::MissingFile
 * without its file, the reader's message for a file that is not sound.
 */
ReportTemplate load(const QString &appPath, const QString &name);

/** The delivery-note templates listed in `ZlReport`, trimmed, in reading order. */
QStringList deliveryNoteNames(const Database &db);

/**
 * The template used for `kind` when none is chosen: for btSXCH the first
 * delivery note of `ZlReport` (the fixed template when the list is empty),
 * otherwise the kind's fixed template.
 */
QString defaultFor(const Database &db, TBillType kind);

/**
 * Renames a delivery-note template: its file, then its `ZlReport` row. Returns
 * false and changes nothing when the trimmed new name is empty or the old one.
 * Throws SalesError: ReportMessages::RenameFileFailed when the file cannot be
 * renamed (missing, or a template of the new name exists), a refusal of names
 * that are not plain file names, or ReportMessages::renameFailed() when the
 * database fails, after giving the file its old name back.
 */
bool rename(const Database &db, const QString &appPath, const QString &oldName, const QString &newName);

}
