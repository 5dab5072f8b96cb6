#pragma once

#include "importservice.h"

#include <QString>

/**
 * The template workbooks of the two imports, in the home's Excel folder:
 * one sheet whose first row holds the mapping labels as column titles, so a
 * sheet filled in from it maps itself, and two example rows.
 */
namespace ImportTemplates {

/** "<home>Excel/往来单位模板.xlsx" or "<home>Excel/商品资料模板.xlsx". */
QString path(const QString &appPath, ImportTarget target);

/** Writes the template unless it exists; returns its path, or an empty text with `error` set. */
QString ensure(const QString &appPath, ImportTarget target, QString *error = nullptr);

}
