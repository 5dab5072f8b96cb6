/*
 * A Qt table view for entering bill lines, backed by an in-memory model of string rows, with its
 * own heading painter and a delegate that paints cells, opens line-edit editors and filters their
 * keys. A keystroke in an editor goes out through textEdited, commitData and setModelData into the
 * model's setData, which raises cellEdited through the onUserEdit callback the grid installs.
 * Program writes go through setText and setCell, which emit only dataChanged. The delegate's
 * editor pointer is shared with closeOpenEditor and inPlaceEditor. setColumns empties the rows, so
 * resetRows or appendRow must follow it before any cell exists.
 */
#include "billgrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <functional>

/** The cells of the grid: rows of text, one string per column. */
class BillGridModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The size of this list is the column count; column 0 always holds the line number, whatever
    // its entry says.
    QList<BillGridColumn> columns;
    // Each row must hold exactly columns.size() strings: data, setData and setCell index into it
    // without checking its length.
    QList<QStringList> rows;
    /** Set by the grid: a change the user typed. */
    std::function<void(int, int)> onUserEdit;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(columns.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Alignment is answered for every valid cell, and the delegate's paint reads it through
        // this role.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(alignment(index.column()));
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return rows.at(index.row()).at(index.column());
    }

    /** Numbers stand on the right, so their decimals line up. */
    Qt::Alignment alignment(int column) const
    {
        // Out-of-range columns fall back to left alignment instead of failing.
        const bool numeric = column >= 0 && column < columns.size() && columns.at(column).numeric;
        return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        QString &cell = rows[index.row()][index.column()];
        const QString text = value.toString();
        // Unchanged text returns success without a signal. The editor commits after every
        // keystroke and again when it closes, so this keeps the final commit from reporting a
        // second edit.
        if (cell == text)
            return true;
        cell = text;
        // dataChanged comes before the callback, so a cellEdited listener already reads the new
        // text; setCell never calls the callback, which is what keeps program writes apart from
        // user edits.
        Q_EMIT dataChanged(index, index);
        if (onUserEdit)
            onUserEdit(index.row(), index.column());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // The line number is no cell to stand on: Tab, the arrows and the mouse pass it by.
        if (index.column() == 0)
            return Qt::NoItemFlags;
        // Columns from 1 on are always enabled and selectable; only editability follows the column
        // entry.
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (columns.at(index.column()).editable)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns.size())
            return columns.at(section).title;
        return {};
    }

    // With three columns and number 7 this gives {"7", "", ""}; with no columns it gives an empty
    // list and no number.
    QStringList emptyRow(int number) const
    {
        QStringList r;
        r.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c)
            r << QString();
        if (!r.isEmpty())
            r[0] = QString::number(number);
        return r;
    }

    // Does no bounds check of its own; BillGrid::setText checks first.
    void setCell(int row, int column, const QString &text)
    {
        QString &cell = rows[row][column];
        if (cell == text)
            return;
        cell = text;
        const QModelIndex i = index(row, column);
        Q_EMIT dataChanged(i, i);
    }

    // The rows are dropped because their cell counts would no longer match the new columns.
    void setColumns(const QList<BillGridColumn> &newColumns)
    {
        beginResetModel();
        columns = newColumns;
        rows.clear();
        endResetModel();
    }

    // Takes the list by value and moves it in, so callers can hand over a freshly built list
    // without a copy.
    void reset(QList<QStringList> newRows)
    {
        beginResetModel();
        rows = std::move(newRows);
        endResetModel();
    }

    // Returns the index of the new row, which is always the last one.
    int append(const QStringList &row)
    {
        const int at = int(rows.size());
        beginInsertRows({}, at, at);
        rows.append(row);
        endInsertRows();
        return at;
    }

    // The row must exist; BillGrid::removeRowAt checks it first.
    void remove(int row)
    {
        beginRemoveRows({}, row, row);
        rows.removeAt(row);
        endRemoveRows();
    }
};

/** The heading row: button face, text 6 pixels in and 8 down. */
class BillGridHeader : public QHeaderView
{
public:
    explicit BillGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    // Draws the whole section itself: a button-coloured fill, then mid-coloured right and bottom
    // lines that act as the column separators.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Button));
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->setPen(Qt::black);
        // With no model attached yet, an empty heading is drawn rather than dereferencing a null
        // model.
        const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        painter->drawText(rect.adjusted(6, 8, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter->restore();
    }
};

/**
 * Draws the cells (tinted odd rows, black text 2 pixels in, numbers on the
 * right), makes the
 * in-place editors, filters the characters typed into number columns and
 * hands every keystroke to the model.
 */
class BillGridDelegate : public QStyledItemDelegate
{
public:
    explicit BillGridDelegate(BillGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // A QPointer, so it turns null once the view deletes the editor. It holds the most recently
    // created editor and is read by closeOpenEditor and inPlaceEditor.
    QPointer<QWidget> editor;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        // Row 0 here is the first entry row, which the grid counts as an odd row.
        painter->fillRect(option.rect, index.row() % 2 == 0 ? QColor(249, 249, 249) : QColor(Qt::white));
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        // Only the horizontal part is kept, so every cell's text is top-aligned whether or not it
        // is numeric.
        const Qt::Alignment align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
        painter->drawText(option.rect.adjusted(2, 2, -4, 0), align | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        // A dotted rectangle marks the focused cell in place of the style's own focus frame.
        if (option.state & QStyle::State_HasFocus) {
            QPen pen(Qt::black);
            pen.setStyle(Qt::DotLine);
            painter->setPen(pen);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        // Composed text would pass by the key filter of a number cell.
        if (m_grid->isNumericColumn(index.column())) {
            e->setAttribute(Qt::WA_InputMethodEnabled, false);
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        // The column is stored on the widget because eventFilter receives only the editor, not its
        // model index.
        e->setProperty(ColumnProperty, index.column());
        // textEdited fires only for user changes, not for setText in setEditorData. Committing
        // here sends each keystroke to setModelData, then to setData, then out as cellEdited.
        connect(e, &QLineEdit::textEdited, this, [this, e] {
            Q_EMIT const_cast<BillGridDelegate *>(this)->commitData(e);
        });
        // createEditor is const, so the cast is needed to record the editor.
        const_cast<BillGridDelegate *>(this)->editor = e;
        return e;
    }

    void setEditorData(QWidget *w, const QModelIndex &index) const override
    {
        auto *e = qobject_cast<QLineEdit *>(w);
        const QString text = index.data(Qt::EditRole).toString();
        // The cell took the editor's own keystroke: resetting the text would throw the cursor to the end.
        if (e && e->text() != text)
            e->setText(text);
    }

    void setModelData(QWidget *w, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            model->setData(index, e->text(), Qt::EditRole);
    }

protected:
    // The view installs the delegate as a filter on each editor. Ctrl+Tab is tested first, then
    // Enter, then the number filter; returning true swallows the key, and all other keys go to the
    // base filter.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *e = qobject_cast<QLineEdit *>(object);
        if (e && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (leavesGrid(key)) {
                Q_EMIT commitData(e);
                // Only plain Ctrl+Tab moves forward; Ctrl+Shift+Tab or Backtab moves back. The
                // commit comes first so the typed text is already in the model when the editor
                // closes.
                m_grid->leaveGrid(!(key->modifiers() & Qt::ShiftModifier) && key->key() == Qt::Key_Tab);
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_grid->enterNavigation()) {
                Q_EMIT commitData(e);
                m_grid->reportEnter();
                return true;
            }
            const int column = e->property(ColumnProperty).toInt();
            // In a number column "a" is swallowed, while "5" or an arrow key (empty text) passes.
            if (m_grid->isNumericColumn(column) && !allowedInNumber(key->text()))
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    static constexpr const char *ColumnProperty = "billGridColumn";

    static bool leavesGrid(const QKeyEvent *key)
    {
        return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier);
    }

    // Each character is judged on its own; an empty string passes.
    static bool allowedInNumber(const QString &typed)
    {
        // Keys that type nothing (arrows, Delete, Home...) and control characters pass.
        for (const QChar ch : typed) {
            if (ch.category() == QChar::Other_Control)
                continue;
            if (!((ch >= u'0' && ch <= u'9') || ch == u'-' || ch == u'.'))
                return false;
        }
        return true;
    }

    BillGrid *m_grid;
};

// The model is parented to the grid, so the grid deletes it.
BillGrid::BillGrid(QWidget *parent)
    : QTableView(parent), m_model(new BillGridModel(this))
{
    setObjectName(QStringLiteral("strGrid"));
    setHorizontalHeader(new BillGridHeader(this));
    setModel(m_model);
    setItemDelegate(new BillGridDelegate(this));
    // Only setData calls this callback, so cellEdited reports user edits and never setText.
    m_model->onUserEdit = [this](int row, int column) { Q_EMIT cellEdited(row, column); };

    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // AllEditTriggers includes CurrentChanged, so an editable cell opens its editor as soon as it
    // becomes current; markCell switches this off for a moment.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Tab walks the cells, so leaving the grid takes Ctrl+Tab, handled in keyPressEvent and in the
    // delegate's filter.
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    // The vertical header is hidden, but its section sizes still set the row heights.
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(12);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setFixedHeight(HeadingHeight);
    horizontalHeader()->setDefaultSectionSize(40);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Headings take no clicks, so a column can't be selected or sorted from them.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
}

BillGrid::~BillGrid() = default;

void BillGrid::setColumns(const QList<BillGridColumn> &columns)
{
    // The editor is closed before the model reset takes away the cell it sits on.
    closeOpenEditor();
    m_model->setColumns(columns);
    int width = 0;
    for (int c = 0; c < columns.size(); ++c) {
        setColumnWidth(c, columns.at(c).width);
        width += columns.at(c).width;
    }
    // Every column in view, and a dozen rows under the headings.
    const int frame = 2 * frameWidth();
    // For example, with widths 40, 200 and 80, a frame width of 1 and a 17-pixel scroll bar, the
    // minimum width is 320 + 2 + 17 + 2 = 341.
    setMinimumSize(width + frame + verticalScrollBar()->sizeHint().width() + 2,
                   HeadingHeight + 12 * RowHeight + frame + horizontalScrollBar()->sizeHint().height());
}

int BillGrid::columnCount() const
{
    return m_model->columnCount();
}

int BillGrid::rowCount() const
{
    return m_model->rowCount();
}

QString BillGrid::title(int column) const
{
    return column >= 0 && column < m_model->columns.size() ? m_model->columns.at(column).title : QString();
}

bool BillGrid::isNumericColumn(int column) const
{
    return column >= 0 && column < m_model->columns.size() && m_model->columns.at(column).numeric;
}

// An out-of-range row or column reads as empty text, which the searches below rely on.
QString BillGrid::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return m_model->rows.at(row).at(column);
}

void BillGrid::setText(int row, int column, const QString &text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    m_model->setCell(row, column, text);
}

int BillGrid::lineNumber(int row) const
{
    // toInt gives 0 for text that isn't a number; " 12 " gives 12.
    return text(row, 0).trimmed().toInt();
}

// Whitespace counts as blank and column 0 is never looked at; a grid with one column reports every
// row empty.
bool BillGrid::isRowEmpty(int row) const
{
    for (int c = 1; c < columnCount(); ++c)
        if (!text(row, c).trimmed().isEmpty())
            return false;
    return true;
}

void BillGrid::resetRows(int count, int first)
{
    // The editor is committed and closed before the reset replaces its row.
    closeOpenEditor();
    QList<QStringList> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << m_model->emptyRow(first + i);
    m_model->reset(std::move(rows));
}

void BillGrid::clearRow(int row)
{
    // Writes through setText, so clearing raises dataChanged for each cell that changes but no
    // cellEdited.
    for (int c = 1; c < columnCount(); ++c)
        setText(row, c, QString());
}

int BillGrid::appendRow()
{
    // Numbering follows the last row, not the row count: rows numbered 1, 3, 4, 5 get 6 next. A
    // last row whose number can't be read gives 0 + 1 = 1.
    const int number = rowCount() == 0 ? 1 : lineNumber(rowCount() - 1) + 1;
    return m_model->append(m_model->emptyRow(number));
}

void BillGrid::removeRowAt(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The editor is closed so it can't stay over a cell that has moved up.
    closeOpenEditor();
    m_model->remove(row);
}

// The map is ordered by line number, and two rows with the same number keep only the later one.
// Each list holds one cell per non-derived column after column 0, and a row with only derived
// cells filled is still included.
QMap<int, QStringList> BillGrid::inputState() const
{
    QMap<int, QStringList> state;
    for (int r = 0; r < rowCount(); ++r) {
        if (isRowEmpty(r))
            continue;
        QStringList cells;
        for (int c = 1; c < columnCount(); ++c)
            if (!m_model->columns.at(c).derived)
                cells << text(r, c);
        state.insert(lineNumber(r), cells);
    }
    return state;
}

// A linear scan that returns the first match from the top.
int BillGrid::findRow(int column, const QString &value) const
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return -1;
    for (int r = 0; r < rowCount(); ++r)
        if (text(r, column).trimmed() == v)
            return r;
    return -1;
}

int BillGrid::firstBlankRow(int column) const
{
    // An out-of-range column reads as blank, so this then returns 0 whenever there are rows.
    for (int r = 0; r < rowCount(); ++r)
        if (text(r, column).trimmed().isEmpty())
            return r;
    return -1;
}

// With headings "Code" and "Qty" this gives "Code\tQty\t\n". Rows whose column 1 is blank are left
// out even when other cells are filled.
QString BillGrid::clipboardText() const
{
    QString out;
    const auto line = [&](const std::function<QString(int)> &cell) {
        for (int c = 1; c < columnCount(); ++c)
            out += cell(c).trimmed() + u'\t';
        out += u'\n';
    };
    // The heading line appears only when column 1 has a title.
    if (!title(1).trimmed().isEmpty())
        line([this](int c) { return title(c); });
    for (int r = 0; r < rowCount(); ++r)
        if (!text(r, 1).trimmed().isEmpty())
            line([this, r](int c) { return text(r, c); });
    return out;
}

int BillGrid::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int BillGrid::currentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

// The grid takes the focus first, then the cell is made current, which opens the editor of an
// editable cell through the CurrentChanged trigger. edit() covers the case where the cell was
// already current and no current change happened.
void BillGrid::goToCell(int row, int column)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    setFocus(Qt::OtherFocusReason);
    const QModelIndex i = m_model->index(row, column);
    const bool moved = currentIndex() != i;
    if (moved)
        setCurrentIndex(i);
    scrollTo(i);
    if ((m_model->flags(i) & Qt::ItemIsEditable) && state() != QAbstractItemView::EditingState)
        edit(i);
    // The editor already open on the cell takes the keys, not the grid around it.
    if (QLineEdit *editor = inPlaceEditor())
        editor->setFocus(Qt::OtherFocusReason);
    // Floating buttons go back on top of an editor opened just now.
    if (!moved)
        Q_EMIT cellSelected(row, column);
}

// currentChanged still emits cellSelected here; only the editor stays closed and the focus is left
// where it is.
void BillGrid::markCell(int row, int column)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    closeOpenEditor();
    const EditTriggers triggers = editTriggers();
    // With CurrentChanged removed, setCurrentIndex opens no editor; the triggers are restored
    // right after.
    setEditTriggers(triggers & ~CurrentChanged);
    setCurrentIndex(m_model->index(row, column));
    setEditTriggers(triggers);
    scrollTo(currentIndex());
}

QRect BillGrid::cellRect(int row, int column) const
{
    return visualRect(m_model->index(row, column));
}

void BillGrid::closeOpenEditor()
{
    // The cast relies on the constructor installing a BillGridDelegate.
    auto *d = static_cast<BillGridDelegate *>(itemDelegate());
    if (d && d->editor && state() == QAbstractItemView::EditingState) {
        QWidget *e = d->editor;
        // The commit comes first so the typed text reaches the model; NoHint keeps the current
        // cell where it is.
        commitData(e);
        closeEditor(e, QAbstractItemDelegate::NoHint);
    }
}

QLineEdit *BillGrid::inPlaceEditor() const
{
    auto *d = static_cast<BillGridDelegate *>(itemDelegate());
    // Returns null outside the editing state, even while the QPointer still holds a widget.
    if (!d || state() != QAbstractItemView::EditingState)
        return nullptr;
    return qobject_cast<QLineEdit *>(d->editor.data());
}

void BillGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Fires on every current change, from the user or the program, but not when the index becomes
    // invalid.
    if (current.isValid())
        Q_EMIT cellSelected(current.row(), current.column());
}

void BillGrid::focusInEvent(QFocusEvent *event)
{
    // Tabbed into without a cell, the grid starts at the first line's code, where its picker is, not on the
    // line number the item view would choose.
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // More than one column is required because column 0 can never be current.
    if (tabbed && !currentIndex().isValid() && rowCount() > 0 && columnCount() > 1)
        setCurrentIndex(m_model->index(0, 1));
    QTableView::focusInEvent(event);
    // An editor still open on the current cell keeps the keys: the item view would swallow the first one
    // to focus it. This happens when the grid is given the focus while its window waits to be active again,
    // as after a picker closed.
    if (QLineEdit *editor = inPlaceEditor())
        editor->setFocus(event->reason());
}

void BillGrid::leaveGrid(bool forward)
{
    // The editor is closed and the grid itself focused, so the focus chain moves on from the grid
    // and not from the editor inside it.
    closeOpenEditor();
    setFocus(Qt::OtherFocusReason);
    // Past the item view's own Tab, which only walks the cells.
    QWidget::focusNextPrevChild(forward);
}

// Handles keys that reach the grid with no editor open, matching the delegate's filter; all other
// keys go to the table view.
void BillGrid::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        leaveGrid(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if ((event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)
        || (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier)) {
        event->accept();
        // With no current cell the key is still consumed, but nothing is emitted.
        if (currentIndex().isValid())
            Q_EMIT pickRequested(currentRow(), currentColumn());
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_enterNavigation) {
        event->accept();
        reportEnter();
        return;
    }
    QTableView::keyPressEvent(event);
}

void BillGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Emitted after the base class has moved the cells, so cellRect already gives the new
    // positions.
    Q_EMIT viewScrolled();
}

void BillGrid::reportEnter()
{
    // Row and column are -1 when there is no current cell.
    Q_EMIT enterPressed(currentRow(), currentColumn());
}
