/*
 * Builds a tree of the names a report template can use, taken from the bound data: master fields,
 * detail fields, variables, and sample function calls. Each leaf stores the text it inserts in
 * Qt::UserRole, while group rows store none, so group rows neither insert on double click nor
 * start a drag. Double clicking a leaf emits insertRequested with that text. Dragging a leaf packs
 * the same text into mime data under the canvas's field type and as plain text.
 */
#include "fieldlist.h"

#include "designcanvas.h"
#include "reports/reportengine.h"

#include <QMimeData>

namespace {

// The tooltip shows the tip above the insert text, or the insert text alone when no tip is given.
// The drag flag is what lets the view start a drag from a leaf.
QTreeWidgetItem *addItem(QTreeWidgetItem *parent, const QString &caption, const QString &insert, const QString &tip = {})
{
    auto *item = new QTreeWidgetItem(parent, {caption});
    item->setData(0, Qt::UserRole, insert);
    item->setToolTip(0, tip.isEmpty() ? insert : tip + QLatin1Char('\n') + insert);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return item;
}

void addFields(QTreeWidgetItem *group, const QString &set, const QList<ReportField> &fields)
{
    for (const ReportField &f : fields) {
        // The caption reads better in a template than the column name; both work.
        const QString name = f.aliases.isEmpty() ? f.name : f.aliases.first();
        // E.g. a field named qty with aliases {数量} shows as "数量 (qty)" and inserts "[从表.数量]"; a
        // field without aliases uses qty for both caption and insert.
        const QString caption = f.aliases.isEmpty() ? f.name : QStringLiteral("%1 (%2)").arg(name, f.name);
        addItem(group, caption, QStringLiteral("[%1.%2]").arg(set, name));
    }
}

}

FieldList::FieldList(const ReportData &data, QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tvFields"));
    setHeaderLabel(tr("数据字段（双击或拖到页面插入）"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);

    // The group captions double as the set names in the insert text, so items under "主表" insert
    // "[主表.…]".
    const QString master = QStringLiteral("主表");
    const QString detail = QStringLiteral("从表");
    auto *masterGroup = new QTreeWidgetItem(this, {master});
    addFields(masterGroup, master, data.masterFields);
    auto *detailGroup = new QTreeWidgetItem(this, {detail});
    addFields(detailGroup, detail, data.detailFields);

    auto *variables = new QTreeWidgetItem(this, {tr("变量")});
    // Variables from the data come first. Engine variables are appended after them, skipping any
    // name already present in any letter case, so a data variable hides an engine one with the
    // same name.
    QStringList names = data.variables.keys();
    for (const QString &v : ReportEngine::engineVariables())
        if (!names.contains(v, Qt::CaseInsensitive))
            names.append(v);
    for (const QString &v : names)
        addItem(variables, v, QStringLiteral("[%1]").arg(v));
    // A ready-made combination leaf that inserts two variables inside fixed text instead of a
    // single bracketed name.
    addItem(variables, tr("第 Page 页 共 Pages 页"), QStringLiteral("第 [Page] 页 共 [Pages] 页"));

    // Functions with an argument to edit afterwards.
    QString money = QStringLiteral("金额");
    // The sample SUM uses the first detail field formatted as money, by its first alias when it
    // has one; if no field qualifies, the fallback name is kept. E.g. a Money field aliased 金额合计
    // gives SUM(从表.金额合计).
    for (const ReportField &f : data.detailFields)
        if (f.format == ReportFieldFormat::Money) {
            money = f.aliases.isEmpty() ? f.name : f.aliases.first();
            break;
        }
    auto *functions = new QTreeWidgetItem(this, {tr("函数")});
    // Most of the function samples below wrap this same SUM expression, so the one field chosen
    // above shapes all of them.
    const QString sum = QStringLiteral("SUM(从表.%1)").arg(money);
    addItem(functions, tr("SUM 合计"), QStringLiteral("[%1]").arg(sum), tr("从表一列的合计：合计区域为全部行，本页合计区域为本页"));
    addItem(functions, tr("MoneyInWords 大写金额"), QStringLiteral("[MoneyInWords(%1)]").arg(sum),
            tr("金额的中文大写，按票据写法：零合并，到元、角为止加“整”，如 壹仟零捌拾伍元陆角整"));
    addItem(functions, tr("SmallToBig 逐位大写"), QStringLiteral("[SmallToBig(%1)]").arg(sum),
            tr("金额的中文大写，每一位都写出（含零），用于带格子的套打单据，如 壹仟零佰捌拾伍元陆角零分"));
    addItem(functions, tr("Format 数字格式"), QStringLiteral("[Format(%1, '0.00')]").arg(sum), tr("按格式显示数字，至少显示格式的小数位，数值本身的小数更多时全部显示"));
    addItem(functions, tr("FormatMoney 金额格式"), QStringLiteral("[FormatMoney(%1)]").arg(sum), tr("按系统设置的金额格式"));
    addItem(functions, tr("FormatPrice 单价格式"), QStringLiteral("[FormatPrice(从表.单价)]"), tr("按系统设置的单价格式"));
    addItem(functions, tr("FormatQty 数量格式"), QStringLiteral("[FormatQty(从表.数量)]"), tr("按系统设置的数量格式"));
    addItem(functions, tr("FormatDate 日期格式"), QStringLiteral("[FormatDate(PrintDate, 'yyyy年M月d日')]"), tr("按格式显示日期"));
    addItem(functions, tr("IIF 条件"), QStringLiteral("[IIF(Page = Pages, '完', '续')]"), tr("条件成立取第二项，否则第三项"));
    addItem(functions, tr("Round 舍入"), QStringLiteral("[Round(%1, 2)]").arg(sum), tr("舍入到指定小数位"));

    // Expands every group so all items are visible without clicking.
    expandAll();
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString text = item->data(0, Qt::UserRole).toString();
        // Group rows carry no insert text, so double clicking one emits nothing.
        if (!text.isEmpty())
            emit insertRequested(text);
    });
}

QTreeWidgetItem *FieldList::findInsertText(const QString &text) const
{
    // Walks the whole tree depth-first and returns the first exact match. The const_cast is needed
    // because the iterator only accepts a non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<FieldList *>(this)); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == text)
            return *it;
    return nullptr;
}

QStringList FieldList::mimeTypes() const
{
    // The canvas's own field type is listed first; text/plain lets any widget that accepts plain
    // text take the drop as well.
    return {DesignCanvas::fieldMimeType(), QStringLiteral("text/plain")};
}

QMimeData *FieldList::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    // Only the first selected item is dragged. Returning null for a group row, which has no insert
    // text, means no drag starts.
    if (items.isEmpty() || items.first()->data(0, Qt::UserRole).toString().isEmpty())
        return nullptr;
    const QString text = items.first()->data(0, Qt::UserRole).toString();
    auto *mime = new QMimeData;
    // The same text travels twice: as UTF-8 under the field type and as plain text.
    mime->setData(DesignCanvas::fieldMimeType(), text.toUtf8());
    mime->setText(text);
    return mime;
}
