#pragma once

#include "reporttemplate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

/**
 * The template file format: UTF-8 text of sections and "key = value" lines.
 *
 *     [report]                 format (required first), name, description, paper ("A4" or "241 x 139.7"),
 *                              orientation (portrait|landscape), margins (left top right bottom),
 *                              offset (x y), family, fontsize
 *     [band <type>]            pageheader|title|master|columnheader|detail|pagetotal|total|summary|pagefooter;
 *                              height; repeat (title, master: on every page); rows (detail: an expression,
 *                              rows per page, the last page padded with numbered empty rows), stretch (detail:
 *                              rows grow to fit wrapped text, and objects reaching the band's bottom grow along)
 *     [text]                   rect (x y w h), value (text with [expressions]), family, fontsize,
 *                              fontstyle (bold italic underline), align (left|center|right top|middle|bottom),
 *                              wrap, border (all | left top right bottom), borderwidth, padding, color, fill
 *     [line]                   from (x y), to (x y), width, style (solid|dash|dot), color
 *     [rect]                   rect, width, style, color, fill
 *     [image]                  rect, file (beside the template) or data (base64), keepaspect
 *
 * Lengths are millimetres, band-relative for objects; objects belong to the band
 * above them. Lines starting with ";" or "#" are comments. A value with blanks
 * at either end or a line break is written in double quotes with \" \\ \n \t
 * escapes. The writer emits keys in a fixed order and leaves out defaults, so
 * writing what was read gives the same bytes every time.
 */
namespace TemplateFormat {

/** The file name suffix of templates. */
inline const QString Suffix = QStringLiteral(".report");

/**
 * Parses and validates a template. Throws SalesError naming `source` and the
 * line for the first syntax error, or listing the problems validate() finds.
 */
ReportTemplate read(const QByteArray &text, const QString &source);
/** read() of a file; SalesError when it cannot be read. */
ReportTemplate readFile(const QString &path);

/** The canonical text of a template. */
QByteArray write(const ReportTemplate &tpl);
/** Writes through a temporary file renamed into place; throws SalesError. */
void writeFile(const QString &path, const ReportTemplate &tpl);

/**
 * What keeps a template from being laid out: values out of range, objects
 * outside their band, bands higher than the page, expressions that do not parse.
 * Empty when the template is sound. Messages name the source line when known.
 */
QStringList validate(const ReportTemplate &tpl);

}
