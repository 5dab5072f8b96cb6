#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class Database;

/** A product class (`ZlSpClass`); ParentID 0 puts it at the top level. */
struct ZlSpClass
{
    int MainID = 0;
    int ParentID = 0;
    QString ClsName;
};

/** The texts the class operations answer with. */
namespace ProductClassMessages {
inline const QString SiblingOfRoot = QStringLiteral("当前选中的已经是项级分类。。。请新增该项的下级分类");
inline const QString RenameRoot = QStringLiteral("顶级分类，不能再修改。。。");
inline const QString DeleteRoot = QStringLiteral("顶级分类不能再删除。");
inline const QString HasChildren = QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。");
inline const QString HasProducts = QStringLiteral("该分类下有商品资料不能删除。");
inline const QString NotFound = QStringLiteral("该分类已不存在，请刷新后再操作。");
}

/**
 * The product class tree. Class 0 stands for the root "所有类别", which is no
 * row. Names are trimmed; they are not tested for duplicates.
 */
class ProductClassStore
{
public:
    explicit ProductClassStore(const Database &db) : m_db(db) {}

    /** Every class by MainID, so a parent comes before its children. */
    QList<ZlSpClass> all() const;
    std::optional<ZlSpClass> load(int id) const;
    /** The class and every class below it, by MainID (one recursive query). Class 0: all classes. */
    QList<int> subtreeIds(int id) const;

    /**
     * A new class under `parentId` (0 = top level); returns its MainID, or 0
     * without writing when the trimmed name is blank. A parent that no longer
     * exists is refused (its children would drop out of the tree).
     */
    int addChild(int parentId, const QString &name, const QString &operMan) const;
    /** A new class beside `classId`; the root has no siblings (SiblingOfRoot). */
    int addSibling(int classId, const QString &name, const QString &operMan) const;
    /** Renames; false (nothing written) for a blank name or the current one. */
    bool rename(int id, const QString &name, const QString &operMan) const;
    /** Deletes a class without child classes and without products. */
    void remove(int id) const;

    /** "12)饮料": how a class shows in text fields. */
    static QString displayText(int id, const QString &name);
    /** The number before the first ")" of such a text; 0 when there is none. */
    static int idFromText(const QString &text);

private:
    const Database &m_db;
};
