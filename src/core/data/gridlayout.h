#pragma once

#include <QList>
#include <QString>
#include <optional>

/** One column of a saved list layout. */
struct GridColumnLayout
{
    QString field;     // the column's field name (or its title when the model has none)
    int position = 0;  // visual index
    int width = 0;     // pixels
    bool visible = true;

    bool operator==(const GridColumnLayout &) const = default;
};

/**
 * Column layouts of the list windows, one file per window: GridDB/<form>.db
 * under the program folder, section [DBGridParams], one key per field with the
 * value "position,width,visible".
 */
QString gridLayoutPath(const QString &appPath, const QString &formName);

/**
 * Replaces the window's saved layout, keeping the file's other sections.
 * Creates the GridDB folder when missing. False with `error` when it cannot write.
 */
bool saveGridLayout(const QString &appPath, const QString &formName, const QList<GridColumnLayout> &columns,
                    QString *error = nullptr);

/**
 * The saved layout in file order; nullopt when the window has none (no file,
 * or a file that cannot be read). Lines that do not hold three numbers are skipped.
 */
std::optional<QList<GridColumnLayout>> loadGridLayout(const QString &appPath, const QString &formName);
