/*
 * Builds the shared picker window, a search row over a splitter that holds the result grid and a
 * hint line, and connects the buttons and the grid's double click to search, choose, add and
 * return. The constructor reaches the session database and creates a SqlListModel. If that throws
 * SalesError, m_db is reset to null and the window opens anyway: searching then lists nothing, and
 * choosing warns. Subclasses load rows through setListQuery, which keeps the user's sort across
 * reloads and restores the saved column layout when the column count changes. done() clears the
 * result on every close except accept, then saves the column layout under the object name.
 */
#include "pickerdialog.h"

#include "app/mainwindow.h"
#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "bills/pickerqueries.h"
#include "data/gridhelpers.h"
#include "data/sqllistmodel.h"
#include "pickergrid.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

/** The add buttons follow the main window's menu item; without a main window they stay usable. */
bool addAllowed(const QString &menuItem)
{
    const auto *main = qobject_cast<TfrmMain *>(Session::mainWindow());
    if (!main)
        return true;
    // A menu item name the main window does not know gives null, which disables add just as a
    // disabled item does; the state is read once, at construction.
    const QAction *item = main->menuItem(menuItem);
    return item && item->isEnabled();
}

QPushButton *button(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    // With autoDefault off, no button becomes the dialog's default, so Enter is left to
    // FormKeyPress.
    b->setAutoDefault(false);
    return b;
}

} // namespace

PickerDialog::PickerDialog(const Setup &setup, QWidget *parent)
    : TfrmBase(parent)
    , m_source(setup.source)
    , m_nothingToChoose(setup.nothingToChoose)
{
    setObjectName(setup.name);
    setWindowTitle(setup.caption);
    setToolTip(setup.hint);

    m_field = new QComboBox;
    m_field->setObjectName(QStringLiteral("cbbField"));
    m_field->setEditable(false);
    // One entry per search field, in the source's order; search() passes the shown FChName back to
    // the source as currentText, so these names also act as keys.
    for (const TFieldObj &f : m_source->searchFields)
        m_field->addItem(f.FChName);
    // A keyword typed and Enter searches at once, in the first field unless another is chosen.
    m_field->setCurrentIndex(0);
    m_field->setMinimumContentsLength(8);

    auto *keyLabel = new QLabel(QStringLiteral("关键字"));
    m_key = new QLineEdit;
    m_key->setObjectName(setup.keyEditName);
    keyLabel->setBuddy(m_key);

    QPushButton *find = button(QStringLiteral("btnQuery"), QStringLiteral("查询(&F)"));
    QPushButton *select = button(QStringLiteral("btnSelect"), QStringLiteral("选中(&S)"));
    m_add = button(QStringLiteral("btnAdd"), setup.addCaption);
    QPushButton *close = button(QStringLiteral("btnClose"), setup.closeCaption);
    m_add->setEnabled(addAllowed(setup.addMenuItem));

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_field);
    searchRow->addWidget(keyLabel);
    searchRow->addWidget(m_key, 1);
    searchRow->addWidget(find);
    searchRow->addWidget(select);
    // This flag only swaps the last two buttons; the product picker passes false, so its return
    // button comes before add.
    if (setup.addBeforeClose) {
        searchRow->addWidget(m_add);
        searchRow->addWidget(close);
    } else {
        searchRow->addWidget(close);
        searchRow->addWidget(m_add);
    }

    m_grid = new PickerGrid;
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setEmptyText(setup.emptyGridText);
    m_grid->setToolTip(setup.hint);
    // A splitter lets a subclass insert a widget before the grid through body(); neither side can
    // be collapsed to zero width.
    m_body = new QSplitter(Qt::Horizontal);
    m_body->setChildrenCollapsible(false);
    m_body->addWidget(m_grid);
    m_body->setStretchFactor(0, 1);

    auto *hint = new QLabel(setup.hint);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setForegroundRole(QPalette::PlaceholderText);

    auto *root = new QVBoxLayout(this);
    root->addLayout(searchRow);
    root->addWidget(m_body, 1);
    root->addWidget(hint);
    resize(760, 460);

    connect(find, &QPushButton::clicked, this, &PickerDialog::search);
    connect(select, &QPushButton::clicked, this, &PickerDialog::choose);
    connect(m_add, &QPushButton::clicked, this, &PickerDialog::add);
    // Returning rejects the dialog, so done() clears the result.
    connect(close, &QPushButton::clicked, this, &PickerDialog::returnEmpty);
    connect(m_grid, &PickerGrid::rowDoubleClicked, this, &PickerDialog::choose);

    // Session::db() or model setup may throw; the driver's message is then shown after
    // setup.connectFailed, and search() returns true without querying because m_db is null.
    try {
        m_db = &Session::db();
        m_grid->setFontSize(Session::ctx().FontSize);
        m_model = new SqlListModel(*m_db, this);
        const AppContext &ctx = Session::ctx();
        m_model->setNumberPatterns(ctx.PriceSet, ctx.CountSet, ctx.MoneySet);
        m_grid->setModel(m_model);
        connect(m_model, &SqlListModel::errorOccurred, this, [](const QString &message) { ShowErrorBox(message); });
    } catch (const SalesError &e) {
        m_db = nullptr;
        ShowErrorBox(setup.connectFailed + e.message());
    }
}

void PickerDialog::setListQuery(const ListQuery &query)
{
    if (!m_model)
        return;
    // A copy, so the user's sort can be applied without changing the caller's query.
    ListQuery q = query;
    // The columns come back after the list was closed: they get the saved layout again.
    const bool fresh = m_model->columnCount() != q.columnCount();
    // A new list keeps the order the user chose by a title click.
    if (!fresh)
        q.setOrder(m_model->query().sortColumn(), m_model->query().sortOrder());
    m_model->setQuery(q);
    // Only fresh columns lose the sort indicator and get the saved layout; restoreLayout reads the
    // newly loaded columns, so it must run after setQuery.
    if (fresh) {
        m_grid->clearSort();
        restoreLayout();
    }
    // Puts the cursor on the first row, in the first column visible in header display order, so
    // Enter or the select button works without a click. For example, with column 0 hidden and
    // column 3 dragged to the front, column 3 is used; if every column is hidden it stays 0.
    if (m_model->rowCount() > 0) {
        const QHeaderView *titles = m_grid->horizontalHeader();
        int column = 0;
        for (int v = 0; v < titles->count(); ++v)
            if (!titles->isSectionHidden(titles->logicalIndex(v))) {
                column = titles->logicalIndex(v);
                break;
            }
        m_grid->setCurrentIndex(m_model->index(0, column));
    }
}

void PickerDialog::closeList()
{
    if (m_model)
        m_model->clear();
}

// Columns the query marks invisible are hidden first, then GetDBGridCol applies the layout saved
// under this picker's object name in the application path.
void PickerDialog::restoreLayout()
{
    if (!m_model || m_model->columnCount() == 0)
        return;
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnHidden(c, !m_model->listColumn(c).visible);
    GetDBGridCol(Session::ctx().AppPath, objectName(), m_grid);
}

// Checks run in order, field then keyword (whitespace alone counts as empty); each failure warns,
// moves focus to the missing input and returns false. Without a database it still returns true, so
// the Enter handling reselects the keyword even though nothing was listed.
bool PickerDialog::search()
{
    if (m_field->currentIndex() < 0) {
        ShowWarnBox(QStringLiteral("请选择一个查询字段。"));
        m_field->showPopup();
        return false;
    }
    if (m_key->text().trimmed().isEmpty()) {
        ShowWarnBox(QStringLiteral("请输入查询关键字。"));
        m_key->setFocus();
        return false;
    }
    if (!m_db)
        return true;
    // When the source gives no query, the grid keeps the rows it had.
    if (const auto query = m_source->search(m_db->dialect(), m_field->currentText(), m_key->text()))
        showSearch(*query);
    return true;
}

// Needs a model with rows and a valid current cell; the subclass then stores its result, and
// accepting makes done() keep it.
void PickerDialog::choose()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!m_model || m_model->rowCount() == 0 || !current.isValid()) {
        ShowWarnBox(m_nothingToChoose);
        return;
    }
    takeRow(current.row());
    accept();
}

void PickerDialog::returnEmpty()
{
    reject();
}

void PickerDialog::add()
{
    // The list is reloaded whatever the editor did, so a record just added shows up.
    addRecord();
    reloadAfterAdd();
}

// Only plain Enter is handled here (the keypad flag is allowed, any other modifier is not), and
// its effect depends on focus. In the keyword edit it searches, in the field combo it moves on to
// the keyword, and in the grid or a child of it it chooses. Every other key goes to the base.
bool PickerDialog::FormKeyPress(QKeyEvent *event)
{
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier);
    if (!enter)
        return TfrmBase::FormKeyPress(event);
    QWidget *focus = focusWidget();
    if (focus == m_key) {
        // Only after a successful search does focus return to the keyword with its text selected,
        // ready for the next one; a failed search has already moved focus to the missing input.
        if (search()) {
            m_key->selectAll();
            m_key->setFocus();
        }
        return true;
    }
    if (focus == m_field) {
        m_key->setFocus();
        return true;
    }
    if (focus && (focus == m_grid || m_grid->isAncestorOf(focus))) {
        choose();
        return true;
    }
    return TfrmBase::FormKeyPress(event);
}

// Every close path comes through here (accept, the return button, Escape and the window frame), so
// the result is cleared here rather than in the buttons.
void PickerDialog::done(int result)
{
    if (result != QDialog::Accepted)
        clearResult();
    // Saving only when columns exist and a session is installed keeps an empty or unconnected
    // picker from overwriting the saved layout.
    if (m_model && m_model->columnCount() > 0 && Session::isInstalled())
        SaveDBGridCol(Session::ctx().AppPath, objectName(), m_grid);
    TfrmBase::done(result);
}
