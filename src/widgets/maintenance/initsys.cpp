/*
 * Builds the system initialisation window and runs the clearing. The table has one row per
 * SystemInit item with a non-blank table name. Column 0 holds the tick box and the table name,
 * column 1 the description and column 2 the outcome. btnYesClick asks first, collects the ticked
 * names and makes the backup under a progress window. Only when the backup succeeds does it clear
 * the tables in SystemInit::clearingOrder, writing Cleared or Failed into each row's state cell.
 * The trimmed name in column 0 is the key that links a table back to its row.
 */
#include "initsys.h"

#include "app/messagebox.h"
#include "app/session.h"
#include "maintenance/systeminit.h"
#include "progressscope.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

TfrmInitSys::TfrmInitSys(QWidget *parent)
    : TfrmBase(parent)
{
    // A virtual call made during construction resolves to the class being built, so this runs
    // TfrmInitSys::FormCreate, which in turn runs the base setup first.
    FormCreate();
}

void TfrmInitSys::FormCreate()
{
    TfrmBase::FormCreate();
    setObjectName(QStringLiteral("frmInitSys"));
    setWindowTitle(QStringLiteral("系统初始化\\清除所有系统数据"));
    // Only a close button is offered in the title bar.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(520, 360);

    m_list = new QTableWidget(0, 3, this);
    m_list->setObjectName(QStringLiteral("lstView"));
    m_list->setHorizontalHeaderLabels({QString(), QStringLiteral("表名描述"), QStringLiteral("状态")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Without lowering the minimum section size, column 0 could not be narrowed to 20 pixels.
    m_list->horizontalHeader()->setMinimumSectionSize(20);
    // At 20 pixels the name column shows little more than the tick box, so the full table name is
    // also put in the tooltip.
    m_list->setColumnWidth(0, 20);
    m_list->setColumnWidth(1, 260);
    // The filter lets Space toggle the tick from any cell of the current row (see eventFilter).
    m_list->installEventFilter(this);
    for (const SystemInit::Item &item : SystemInit::items()) {
        // Blank entries are skipped, so row numbers do not match positions in SystemInit::items().
        if (item.table.trimmed().isEmpty())
            continue;
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        // This text is read back, trimmed, by btnYesClick as the table name handed to SystemInit.
        auto *caption = new QTableWidgetItem(item.table);
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        caption->setCheckState(Qt::Unchecked);
        caption->setToolTip(item.table);
        m_list->setItem(row, 0, caption);
        auto *description = new QTableWidgetItem(item.description);
        description->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_list->setItem(row, 1, description);
        auto *state = new QTableWidgetItem;
        state->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_list->setItem(row, 2, state);
    }
    // Starting with a current row lets Space work at once, since eventFilter requires currentRow()
    // >= 0.
    if (m_list->rowCount() > 0)
        m_list->setCurrentCell(0, 0);

    m_all = new QRadioButton(QStringLiteral("全选"), this);
    m_all->setObjectName(QStringLiteral("RadioButton1"));
    m_none = new QRadioButton(QStringLiteral("全不选"), this);
    m_none->setObjectName(QStringLiteral("RadioButton2"));
    auto *btnYes = new QPushButton(QStringLiteral("开始清除(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    auto *btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Keeps either button from becoming the dialog's default when focused, so Enter does not start
    // the clearing.
    for (QPushButton *b : {btnYes, btnClose})
        b->setAutoDefault(false);
    m_backupLabel = new QLabel(this);
    m_backupLabel->setObjectName(QStringLiteral("lblBackup"));
    m_backupLabel->setWordWrap(true);
    // The backup path can be selected and copied from the label.
    m_backupLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_all);
    buttons->addWidget(m_none);
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_backupLabel);
    layout->addLayout(buttons);

    // The radio buttons only act when clicked; they do not follow ticks changed later row by row.
    connect(m_all, &QRadioButton::clicked, this, [this] { tickAll(true); });
    connect(m_none, &QRadioButton::clicked, this, [this] { tickAll(false); });
    connect(btnYes, &QPushButton::clicked, this, &TfrmInitSys::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    m_list->setFocus();
}

bool TfrmInitSys::eventFilter(QObject *watched, QEvent *event)
{
    // Space ticks the current row whichever of its cells has the focus.
    if (watched == m_list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space && m_list->currentRow() >= 0) {
        const int row = m_list->currentRow();
        setTicked(row, !isTicked(row));
        // Consuming the key keeps the table from also handling Space, which could flip the tick a
        // second time when column 0 has the focus.
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmInitSys::setTicked(int row, bool ticked)
{
    // A row without an item in column 0, such as one out of range, is ignored.
    if (QTableWidgetItem *item = m_list->item(row, 0))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

bool TfrmInitSys::isTicked(int row) const
{
    const QTableWidgetItem *item = m_list->item(row, 0);
    // Out-of-range rows have no item, so they read as unticked.
    return item && item->checkState() == Qt::Checked;
}

QString TfrmInitSys::state(int row) const
{
    const QTableWidgetItem *item = m_list->item(row, 2);
    // An empty string comes back for a row that does not exist.
    return item ? item->text() : QString();
}

void TfrmInitSys::tickAll(bool ticked)
{
    for (int row = 0; row < m_list->rowCount(); ++row)
        setTicked(row, ticked);
}

void TfrmInitSys::btnYesClick()
{
    // The confirmation comes before the selection is checked, so it is asked even when nothing is
    // ticked.
    if (!AskYesNo(Question))
        return;
    QStringList chosen;
    for (int row = 0; row < m_list->rowCount(); ++row)
        if (isTicked(row))
            chosen << m_list->item(row, 0)->text().trimmed();
    if (chosen.isEmpty()) {
        ShowWarnBox(NothingTicked);
        return;
    }

    // The window is held by pointer so it can be closed before the error box. On success it stays
    // up until every chosen table has been tried.
    auto progress = std::make_unique<ProgressScope>(this, QStringLiteral("系统初始化"));
    try {
        // If the backup throws, nothing is cleared and m_lastBackup keeps its previous value.
        m_lastBackup = SystemInit::backupBeforeClearing(Session::dm(), QDateTime::currentDateTime(), progress->callback());
    } catch (const SalesError &e) {
        progress.reset();
        ShowErrorBox(BackupFailed + QStringLiteral("\r\n") + e.message());
        return;
    }
    m_backupLabel->setText(QStringLiteral("清除前的数据已备份到：") + QDir::toNativeSeparators(m_lastBackup));

    // Every row's state is blanked, ticked or not, so the column reports only this run. Under a
    // repeated name, insert keeps the last row.
    QHash<QString, int> rowOf;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        m_list->item(row, 2)->setText(QString());
        m_list->item(row, 2)->setToolTip(QString());
        rowOf.insert(m_list->item(row, 0)->text().trimmed(), row);
    }
    // Each table's error is caught on its own, so a failure marks that row and the remaining
    // tables are still cleared.
    for (const QString &table : SystemInit::clearingOrder(chosen)) {
        QTableWidgetItem *state = m_list->item(rowOf.value(table), 2);
        progress->step(QStringLiteral("正在清除 %1…").arg(m_list->item(rowOf.value(table), 1)->text()));
        try {
            SystemInit::clearTable(Session::db(), table);
            state->setText(Cleared);
        } catch (const SalesError &e) {
            state->setText(Failed);
            state->setToolTip(e.message());
        }
    }
}
