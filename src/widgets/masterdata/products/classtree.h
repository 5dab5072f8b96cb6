#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

/**
 * The product class tree, shared by the product list and the class dialog.
 *
 * Node data: Qt::UserRole holds the class MainID (int); the root "所有类别"
 * holds 0 and stands for no class. The operations show their own messages and
 * input boxes and write through ProductClassStore; they do not rebuild the
 * tree: every caller runs LoadTree afterwards, whatever the outcome.
 */
namespace ClassTree {

inline const QString RootText = QStringLiteral("所有类别");

/**
 * Rebuilds the tree from the class table, expands it and selects the root.
 * A class whose parent is missing stops the load with an error box (the nodes
 * read so far stay); returns false then, or when the table could not be read.
 */
bool LoadTree(QTreeWidget *tree);

/** A class beside the selected one (not beside the root). */
void AddSiblingClass(QTreeWidget *tree);
/** A class below the selected one; below the root it is a top-level class. */
void AddChildClass(QTreeWidget *tree);
/** Renames the selected class; the same name again does nothing. */
void RenameClass(QTreeWidget *tree);
/** Deletes the selected class unless it has child classes or products. No question inside: callers ask first. */
void DeleteClass(QTreeWidget *tree);

/** MainID of the selected node: 0 for the root, -1 when nothing is selected. */
int currentClassId(const QTreeWidget *tree);
/** MainID of a node (0 for the root). */
int classIdOf(const QTreeWidgetItem *item);

}
