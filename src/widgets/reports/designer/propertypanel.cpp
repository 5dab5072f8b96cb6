/*
 * Edits the properties of whatever the design document has selected: a text, line, rectangle or
 * image object, a band, or the page itself when nothing is selected. Three form pages sit in a
 * stacked widget, and refresh picks one from the document's selection and fills its editors.
 * Refresh runs on every changed and selectionChanged signal of the document. Each editor's signal
 * goes through apply, which copies the document's template, edits the copy and hands it back
 * through change together with a caption. The m_filling flag is set while refresh writes the
 * editors, so the signals those writes fire are not taken as user edits.
 */
#include "propertypanel.h"

#include "designnames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Any valueChanged fired by this call is ignored only because refresh sets m_filling before
// calling it.
void setBox(QDoubleSpinBox *box, double value)
{
    box->setValue(value);
}

// Selects the listed entry that matches the text. A name the list lacks, such as a family the font
// database does not report, goes into the editable combo's edit text so it still shows.
void setCombo(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
    else
        box->setEditText(text);
}

}

PropertyPanel::PropertyPanel(DesignDocument *doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("pnlProperties"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblPropertyTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    layout->addStretch();

    auto *objectPage = new QWidget;
    auto *bandPage = new QWidget;
    auto *pagePage = new QWidget;
    buildObjectPage(objectPage);
    buildBandPage(bandPage);
    buildPagePage(pagePage);
    // The add order fixes the page indices that refresh relies on: 0 is the page form, 1 the band
    // form, 2 the object form.
    m_stack->addWidget(pagePage);
    m_stack->addWidget(bandPage);
    m_stack->addWidget(objectPage);

    // Any change to the template or the selection refills the panel, including changes this panel
    // made itself through apply.
    connect(m_doc, &DesignDocument::changed, this, &PropertyPanel::refresh);
    connect(m_doc, &DesignDocument::selectionChanged, this, &PropertyPanel::refresh);
    // Fills the editors once so the panel is correct before the first signal arrives.
    refresh();
}

QDoubleSpinBox *PropertyPanel::lengthBox(const QString &name, double min)
{
    // A millimetre box with two decimals, 0.1 steps, and a range from min up to 1000. Keyboard
    // tracking is off, so a typed number fires valueChanged once when typing ends rather than once
    // per digit.
    auto *box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setDecimals(2);
    box->setRange(min, 1000);
    box->setSingleStep(0.1);
    box->setSuffix(tr(" 毫米"));
    box->setKeyboardTracking(false);
    return box;
}

QComboBox *PropertyPanel::familyBox(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->setEditable(true);
    // Entry 0 is the default placeholder. The handlers read index 0 as an empty family, so
    // choosing it stores no family name.
    box->addItem(tr("（默认）"));
    box->addItems(QFontDatabase::families());
    return box;
}

void PropertyPanel::apply(const Edit &edit, const QString &text)
{
    // Drops signals raised while refresh writes values; without this, filling the editors would
    // push the shown values back as new changes.
    if (m_filling)
        return;
    // Works on a copy of the whole template; the document receives the edited copy and the caption
    // in one call.
    ReportTemplate t = m_doc->tpl();
    edit(t);
    m_doc->change(t, text);
}

void PropertyPanel::applyObject(const ObjectEdit &edit, const QString &text)
{
    const DesignSelection sel = m_doc->selection();
    // Does nothing unless an object is selected. The selection's band and object indices then
    // address that object inside the copy, so they must be valid for the current template.
    if (!sel.isObject())
        return;
    apply([&](ReportTemplate &t) { edit(t.bands[sel.band].objects[sel.object]); }, text);
}

void PropertyPanel::applyBand(const std::function<void(ReportBand &)> &edit, const QString &text)
{
    const DesignSelection sel = m_doc->selection();
    // Any selection carrying a band index allows a band edit; a negative index means no band is
    // selected, and the edit is skipped.
    if (sel.band < 0)
        return;
    apply([&](ReportTemplate &t) { edit(t.bands[sel.band]); }, text);
}

void PropertyPanel::buildObjectPage(QWidget *page)
{
    auto *form = new QFormLayout(page);
    m_objectForm = form;
    m_x = lengthBox(QStringLiteral("spX"));
    m_y = lengthBox(QStringLiteral("spY"));
    m_w = lengthBox(QStringLiteral("spWidth"));
    m_h = lengthBox(QStringLiteral("spHeight"));
    form->addRow(tr("左"), m_x);
    form->addRow(tr("上"), m_y);
    form->addRow(tr("宽"), m_w);
    form->addRow(tr("高"), m_h);
    auto geometry = [this] {
        // All four boxes are read together, so a change in one box rewrites the geometry while
        // keeping the other three values as shown.
        const double x = m_x->value(), y = m_y->value(), w = m_w->value(), h = m_h->value();
        applyObject(
            [=](ReportObject &o) {
                // For a line, the four boxes hold the start point and end point instead of
                // position and size: x, y go to from, and w, h go to to. E.g. boxes 10, 20, 80, 20
                // give a horizontal line from (10,20) to (80,20).
                if (o.type == ReportObjectType::Line) {
                    o.from = QPointF(x, y);
                    o.to = QPointF(w, h);
                } else {
                    o.rect = QRectF(x, y, w, h);
                }
            },
            tr("位置和大小"));
    };
    for (QDoubleSpinBox *box : {m_x, m_y, m_w, m_h})
        connect(box, &QDoubleSpinBox::valueChanged, this, geometry);

    m_value = new QLineEdit;
    m_value->setObjectName(QStringLiteral("edValue"));
    m_value->setToolTip(tr("文字，[ ] 中为表达式，如 [主表.客户名称]"));
    form->addRow(tr("文本"), m_value);
    // Committed only when editing finishes (Enter or focus loss), so typing a text records one
    // change instead of one per keystroke.
    connect(m_value, &QLineEdit::editingFinished, this, [this] {
        const QString v = m_value->text();
        applyObject([&](ReportObject &o) { o.value = v; }, tr("文本"));
    });

    m_family = familyBox(QStringLiteral("cbFamily"));
    form->addRow(tr("字体"), m_family);
    connect(m_family, &QComboBox::textActivated, this, [this](const QString &text) {
        // textActivated fires only on a user choice, not when refresh sets the index. Index 0
        // stores an empty family, and any other entry or typed name is stored as shown.
        const QString family = m_family->currentIndex() == 0 ? QString() : text;
        applyObject([&](ReportObject &o) { o.family = family; }, tr("字体"));
    });
    m_fontSize = new QDoubleSpinBox;
    m_fontSize->setObjectName(QStringLiteral("spFontSize"));
    m_fontSize->setRange(0, 200);
    m_fontSize->setDecimals(1);
    // The minimum value 0 displays as the default caption and is stored as a font size of 0.
    m_fontSize->setSpecialValueText(tr("默认"));
    m_fontSize->setKeyboardTracking(false);
    form->addRow(tr("字号"), m_fontSize);
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        applyObject([&](ReportObject &o) { o.fontSize = v; }, tr("字号"));
    });

    auto *styles = new QHBoxLayout;
    m_bold = new QCheckBox(tr("粗体"));
    m_bold->setObjectName(QStringLiteral("chkBold"));
    m_italic = new QCheckBox(tr("斜体"));
    m_italic->setObjectName(QStringLiteral("chkItalic"));
    m_underline = new QCheckBox(tr("下划线"));
    m_underline->setObjectName(QStringLiteral("chkUnderline"));
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addWidget(m_underline);
    form->addRow(tr("字形"), styles);
    connect(m_bold, &QCheckBox::toggled, this, [this](bool on) { applyObject([&](ReportObject &o) { o.bold = on; }, tr("粗体")); });
    connect(m_italic, &QCheckBox::toggled, this, [this](bool on) { applyObject([&](ReportObject &o) { o.italic = on; }, tr("斜体")); });
    connect(m_underline, &QCheckBox::toggled, this,
            [this](bool on) { applyObject([&](ReportObject &o) { o.underline = on; }, tr("下划线")); });

    m_hAlign = new QComboBox;
    m_hAlign->setObjectName(QStringLiteral("cbHAlign"));
    // The chosen index is stored directly as hAlign, and refresh sets it back the same way, so
    // this item order is the meaning: 0 left, 1 centre, 2 right. vAlign below follows the same
    // scheme: 0 top, 1 centre, 2 bottom.
    m_hAlign->addItems({tr("左对齐"), tr("居中"), tr("右对齐")});
    form->addRow(tr("水平对齐"), m_hAlign);
    connect(m_hAlign, &QComboBox::currentIndexChanged, this,
            [this](int i) { applyObject([&](ReportObject &o) { o.hAlign = i; }, tr("水平对齐")); });
    m_vAlign = new QComboBox;
    m_vAlign->setObjectName(QStringLiteral("cbVAlign"));
    m_vAlign->addItems({tr("顶端"), tr("居中"), tr("底端")});
    form->addRow(tr("垂直对齐"), m_vAlign);
    connect(m_vAlign, &QComboBox::currentIndexChanged, this,
            [this](int i) { applyObject([&](ReportObject &o) { o.vAlign = i; }, tr("垂直对齐")); });
    m_wrap = new QCheckBox(tr("自动换行"));
    m_wrap->setObjectName(QStringLiteral("chkWrap"));
    form->addRow(QString(), m_wrap);
    connect(m_wrap, &QCheckBox::toggled, this, [this](bool on) { applyObject([&](ReportObject &o) { o.wrap = on; }, tr("自动换行")); });

    auto *borders = new QHBoxLayout;
    // Table driving the four border boxes. Each entry gives the member to fill, the object name,
    // the caption, and the ReportBorder bit that box controls.
    const struct { QCheckBox **box; const char *name; const char16_t *caption; int side; } sides[] = {
        {&m_borderLeft, "chkBorderLeft", u"左", ReportBorder::Left},
        {&m_borderTop, "chkBorderTop", u"上", ReportBorder::Top},
        {&m_borderRight, "chkBorderRight", u"右", ReportBorder::Right},
        {&m_borderBottom, "chkBorderBottom", u"下", ReportBorder::Bottom},
    };
    for (const auto &s : sides) {
        auto *box = new QCheckBox(QString::fromUtf16(s.caption));
        box->setObjectName(QLatin1String(s.name));
        *s.box = box;
        borders->addWidget(box);
        // The bit is copied out so the lambda captures a value rather than a reference into this
        // local array, which ends with the function.
        const int side = s.side;
        connect(box, &QCheckBox::toggled, this, [this, side](bool on) {
            // Sets or clears only this side's bit. E.g. with borders Left|Top, unchecking Top
            // leaves Left alone.
            applyObject([&](ReportObject &o) { o.borders = on ? (o.borders | side) : (o.borders & ~side); }, tr("边框"));
        });
    }
    form->addRow(tr("边框"), borders);
    m_lineWidth = lengthBox(QStringLiteral("spLineWidth"), 0);
    // Narrows the range to 0–10 mm after lengthBox has set 0–1000.
    m_lineWidth->setRange(0, 10);
    form->addRow(tr("线宽"), m_lineWidth);
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { applyObject([&](ReportObject &o) { o.lineWidth = v; }, tr("线宽")); });
}

void PropertyPanel::buildBandPage(QWidget *page)
{
    auto *form = new QFormLayout(page);
    m_bandHeight = lengthBox(QStringLiteral("spBandHeight"), 0);
    form->addRow(tr("高度"), m_bandHeight);
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { applyBand([&](ReportBand &b) { b.height = v; }, tr("区域高度")); });
    // Refresh enables this box only for title and master bands.
    m_repeat = new QCheckBox(tr("每页都打印"));
    m_repeat->setObjectName(QStringLiteral("chkRepeat"));
    form->addRow(QString(), m_repeat);
    connect(m_repeat, &QCheckBox::toggled, this, [this](bool on) { applyBand([&](ReportBand &b) { b.repeat = on; }, tr("每页都打印")); });
    m_rows = new QLineEdit;
    m_rows->setObjectName(QStringLiteral("edRows"));
    m_rows->setToolTip(tr("每页行数的表达式，如 SumRow；空为不补空行"));
    form->addRow(tr("每页行数"), m_rows);
    connect(m_rows, &QLineEdit::editingFinished, this, [this] {
        // Trimmed so that a value of only spaces is stored as empty; per the tooltip, empty means
        // no blank rows are padded.
        const QString rows = m_rows->text().trimmed();
        applyBand([&](ReportBand &b) { b.rows = rows; }, tr("每页行数"));
    });
    m_stretch = new QCheckBox(tr("行高随内容伸展"));
    m_stretch->setObjectName(QStringLiteral("chkStretch"));
    form->addRow(QString(), m_stretch);
    connect(m_stretch, &QCheckBox::toggled, this, [this](bool on) { applyBand([&](ReportBand &b) { b.stretch = on; }, tr("伸展")); });
}

void PropertyPanel::buildPagePage(QWidget *page)
{
    auto *form = new QFormLayout(page);
    m_paper = new QComboBox;
    m_paper->setObjectName(QStringLiteral("cbPaper"));
    // Entry 0 stands for a custom size and is not a paper name.
    m_paper->addItem(tr("自定义"));
    m_paper->addItems(ReportPapers::names());
    form->addRow(tr("纸张"), m_paper);
    connect(m_paper, &QComboBox::activated, this, [this](int i) {
        // Choosing the custom entry changes nothing. A named paper sets both the name and its size
        // from ReportPapers.
        if (i <= 0)
            return;
        const QString name = m_paper->itemText(i);
        apply([&](ReportTemplate &t) { t.paper = name; t.paperSize = ReportPapers::sizeOf(name); }, tr("纸张"));
    });
    m_paperW = lengthBox(QStringLiteral("spPaperWidth"), 0);
    m_paperH = lengthBox(QStringLiteral("spPaperHeight"), 0);
    form->addRow(tr("纸宽"), m_paperW);
    form->addRow(tr("纸高"), m_paperH);
    auto paperSize = [this] {
        const QSizeF size(m_paperW->value(), m_paperH->value());
        apply([&](ReportTemplate &t) {
            // Keeps the paper name when the boxes already match the stored size; only a size that
            // actually differs clears the name, making the page custom.
            if (t.paperSize == size)
                return;
            t.paper.clear();
            t.paperSize = size;
        }, tr("纸张大小"));
    };
    connect(m_paperW, &QDoubleSpinBox::valueChanged, this, paperSize);
    connect(m_paperH, &QDoubleSpinBox::valueChanged, this, paperSize);
    m_orientation = new QComboBox;
    m_orientation->setObjectName(QStringLiteral("cbOrientation"));
    m_orientation->addItems({tr("纵向"), tr("横向")});
    form->addRow(tr("方向"), m_orientation);
    connect(m_orientation, &QComboBox::currentIndexChanged, this,
            [this](int i) { apply([&](ReportTemplate &t) { t.landscape = i == 1; }, tr("方向")); });

    m_marginL = lengthBox(QStringLiteral("spMarginLeft"), 0);
    m_marginT = lengthBox(QStringLiteral("spMarginTop"), 0);
    m_marginR = lengthBox(QStringLiteral("spMarginRight"), 0);
    m_marginB = lengthBox(QStringLiteral("spMarginBottom"), 0);
    form->addRow(tr("左边距"), m_marginL);
    form->addRow(tr("上边距"), m_marginT);
    form->addRow(tr("右边距"), m_marginR);
    form->addRow(tr("下边距"), m_marginB);
    auto margins = [this] {
        // All four margins are written together from the boxes' current values, so editing one
        // keeps the other three.
        const QMarginsF m(m_marginL->value(), m_marginT->value(), m_marginR->value(), m_marginB->value());
        apply([&](ReportTemplate &t) { t.margins = m; }, tr("边距"));
    };
    for (QDoubleSpinBox *box : {m_marginL, m_marginT, m_marginR, m_marginB})
        connect(box, &QDoubleSpinBox::valueChanged, this, margins);

    m_offsetX = lengthBox(QStringLiteral("spOffsetX"));
    m_offsetY = lengthBox(QStringLiteral("spOffsetY"));
    m_offsetX->setToolTip(tr("整页打印内容的偏移，用于对准预印的单据"));
    m_offsetY->setToolTip(m_offsetX->toolTip());
    form->addRow(tr("水平偏移"), m_offsetX);
    form->addRow(tr("垂直偏移"), m_offsetY);
    auto offset = [this] {
        const QPointF o(m_offsetX->value(), m_offsetY->value());
        apply([&](ReportTemplate &t) { t.offset = o; }, tr("偏移"));
    };
    connect(m_offsetX, &QDoubleSpinBox::valueChanged, this, offset);
    connect(m_offsetY, &QDoubleSpinBox::valueChanged, this, offset);

    m_pageFamily = familyBox(QStringLiteral("cbPageFamily"));
    form->addRow(tr("字体"), m_pageFamily);
    connect(m_pageFamily, &QComboBox::textActivated, this, [this](const QString &text) {
        const QString family = m_pageFamily->currentIndex() == 0 ? QString() : text;
        apply([&](ReportTemplate &t) { t.family = family; }, tr("字体"));
    });
    m_pageFontSize = new QDoubleSpinBox;
    m_pageFontSize->setObjectName(QStringLiteral("spPageFontSize"));
    // The page font size starts at 1 and has no default entry, unlike an object's size, where 0
    // shows as default.
    m_pageFontSize->setRange(1, 200);
    m_pageFontSize->setDecimals(1);
    m_pageFontSize->setKeyboardTracking(false);
    form->addRow(tr("字号"), m_pageFontSize);
    connect(m_pageFontSize, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { apply([&](ReportTemplate &t) { t.fontSize = v; }, tr("字号")); });
}

void PropertyPanel::refresh()
{
    m_filling = true;
    // A reference into the document's template, only read while the editors are being filled.
    const ReportTemplate &t = m_doc->tpl();
    const DesignSelection sel = m_doc->selection();
    // An object selection takes priority over a band, and the page form shows when neither is
    // selected.
    if (const ReportObject *o = m_doc->selectedObject()) {
        m_stack->setCurrentIndex(2);
        // The title names the object type and the type of the band that holds it.
        m_title->setText(tr("%1（%2）").arg(DesignNames::objectCaption(o->type), DesignNames::bandCaption(t.bands[sel.band].type)));
        const bool line = o->type == ReportObjectType::Line;
        // For lines, the four box labels switch to start and end point captions, matching the
        // from/to mapping in the geometry handler.
        const QStringList captions = line ? QStringList{tr("起点左"), tr("起点上"), tr("终点左"), tr("终点上")}
                                          : QStringList{tr("左"), tr("上"), tr("宽"), tr("高")};
        const QList<QDoubleSpinBox *> boxes{m_x, m_y, m_w, m_h};
        for (int i = 0; i < 4; ++i)
            if (auto *label = qobject_cast<QLabel *>(m_objectForm->labelForField(boxes[i])))
                label->setText(captions[i]);
        setBox(m_x, line ? o->from.x() : o->rect.x());
        setBox(m_y, line ? o->from.y() : o->rect.y());
        setBox(m_w, line ? o->to.x() : o->rect.width());
        setBox(m_h, line ? o->to.y() : o->rect.height());
        const bool text = o->type == ReportObjectType::Text;
        // Text-only editors are disabled for lines, rectangles and images. The position boxes and
        // line width stay enabled for every object type.
        for (QWidget *w : std::initializer_list<QWidget *>{m_value, m_family, m_fontSize, m_bold, m_italic, m_underline,
                                                          m_hAlign, m_vAlign, m_wrap, m_borderLeft, m_borderTop,
                                                          m_borderRight, m_borderBottom})
            w->setEnabled(text);
        m_value->setText(o->value);
        if (o->family.isEmpty())
            m_family->setCurrentIndex(0);
        else
            setCombo(m_family, o->family);
        m_fontSize->setValue(o->fontSize);
        m_bold->setChecked(o->bold);
        m_italic->setChecked(o->italic);
        m_underline->setChecked(o->underline);
        m_hAlign->setCurrentIndex(o->hAlign);
        m_vAlign->setCurrentIndex(o->vAlign);
        m_wrap->setChecked(o->wrap);
        m_borderLeft->setChecked(o->borders & ReportBorder::Left);
        m_borderTop->setChecked(o->borders & ReportBorder::Top);
        m_borderRight->setChecked(o->borders & ReportBorder::Right);
        m_borderBottom->setChecked(o->borders & ReportBorder::Bottom);
        m_lineWidth->setValue(o->lineWidth);
    } else if (const ReportBand *b = m_doc->selectedBand()) {
        m_stack->setCurrentIndex(1);
        m_title->setText(tr("区域：%1").arg(DesignNames::bandCaption(b->type)));
        m_bandHeight->setValue(b->height);
        m_repeat->setChecked(b->repeat);
        // Repeat is offered only for title and master bands, and row count and stretch only for
        // the detail band. Their values are still filled in while disabled.
        m_repeat->setEnabled(b->type == ReportBandType::Title || b->type == ReportBandType::Master);
        m_rows->setText(b->rows);
        m_rows->setEnabled(b->type == ReportBandType::Detail);
        m_stretch->setChecked(b->stretch);
        m_stretch->setEnabled(b->type == ReportBandType::Detail);
    } else {
        m_stack->setCurrentIndex(0);
        m_title->setText(tr("页面"));
        // A paper name missing from the list, including an empty one, gives -1, which is clamped
        // to entry 0, the custom entry.
        m_paper->setCurrentIndex(std::max(0, m_paper->findText(t.paper)));
        m_paperW->setValue(t.paperSize.width());
        m_paperH->setValue(t.paperSize.height());
        m_orientation->setCurrentIndex(t.landscape ? 1 : 0);
        m_marginL->setValue(t.margins.left());
        m_marginT->setValue(t.margins.top());
        m_marginR->setValue(t.margins.right());
        m_marginB->setValue(t.margins.bottom());
        m_offsetX->setValue(t.offset.x());
        m_offsetY->setValue(t.offset.y());
        if (t.family.isEmpty())
            m_pageFamily->setCurrentIndex(0);
        else
            setCombo(m_pageFamily, t.family);
        m_pageFontSize->setValue(t.fontSize);
    }
    // Cleared only after every editor has been set, so none of the signals fired above reach
    // apply.
    m_filling = false;
}
