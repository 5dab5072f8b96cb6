/*
 * Start-up dialog that lists the account sets of a register held in m_store. openRegister opens
 * that register either from the program home (stand-alone) or from the server in Servercfg
 * (network). choose runs the sequence: open the register, show the dialog, and report whether a
 * set was picked. btnInClick is the only place that sets AccountSet and m_canLogin. In network
 * mode only the login button stays visible, and the create, delete and password handlers return
 * early. Delete and password change check the selection through chosenLocalSet, ask for passwords
 * through TfrmDBPassword, and report each outcome the store gives in a message box.
 */
#include "selectdb.h"

#include "adddb.h"
#include "app/appcontext.h"
#include "app/error.h"
#include "app/messagebox.h"
#include "busybanner.h"
#include "data/accountsets.h"
#include "data/datamodule.h"
#include "dbpasswordbox.h"
#include "netconfig.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Fills %1 in a prompt with the store's default password, so the prompt tells the user the
// default.
QString passwordPrompt(const QString &text)
{
    return text.arg(AccountSetStore::DefaultPassword);
}

}

TfrmSelectDB::TfrmSelectDB(AppContext &context, QWidget *parent)
    : TfrmBase(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmSelectDB"));
    setWindowTitle(QStringLiteral("账套文件管理"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(565, 313);

    auto *layout = new QVBoxLayout(this);

    // Three read-only columns (name, creation time, note) with one whole row selected at a time.
    // selectedName reads column 0 of the current row.
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("账套名称"), QStringLiteral("建日时间"), QStringLiteral("账套说明")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, 80);
    m_grid->setColumnWidth(1, 110);
    m_grid->setColumnWidth(2, 235);
    // The colours are set for both the active and inactive groups, so the selected row looks the
    // same whether or not the grid has focus.
    QPalette pal = m_grid->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(244, 245, 252));
        pal.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    m_grid->setPalette(pal);
    layout->addWidget(m_grid, 1);

    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_btnIn = button("btnIn", QStringLiteral("登陆当前账套"));
    // Login is the default button. The helper turns off auto-default on every button, so focusing
    // another button does not take that role from it.
    m_btnIn->setDefault(true);
    m_btnIn->setStyleSheet(QStringLiteral("color: red;"));
    m_btnNew = button("btnNew", QStringLiteral("建立新的账套"));
    m_btnDel = button("btnDel", QStringLiteral("删除选中账套"));
    m_btnMod = button("btnMod", QStringLiteral("修改账套密码"));
    m_btnClose = button("btnClose", QStringLiteral("退出系统"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_btnIn, m_btnNew, m_btnDel, m_btnMod, m_btnClose})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(m_btnIn, &QPushButton::clicked, this, &TfrmSelectDB::btnInClick);
    // A double-click on any cell logs in with the current row. The row and column arguments of the
    // signal are dropped because btnInClick takes none.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TfrmSelectDB::btnInClick);
    connect(m_btnNew, &QPushButton::clicked, this, &TfrmSelectDB::btnNewClick);
    connect(m_btnDel, &QPushButton::clicked, this, &TfrmSelectDB::btnDelClick);
    connect(m_btnMod, &QPushButton::clicked, this, &TfrmSelectDB::btnModClick);
    // Closing leaves m_canLogin false, so choose returns false.
    connect(m_btnClose, &QPushButton::clicked, this, &TfrmSelectDB::reject);
}

TfrmSelectDB::~TfrmSelectDB() = default;

bool TfrmSelectDB::isNetwork() const
{
    return m_ctx.DBType == Edition::On;
}

bool TfrmSelectDB::choose(AppContext &context)
{
    // No parent is given. When the register cannot be opened, false is returned at once and the
    // chooser is never shown.
    TfrmSelectDB chooser(context);
    if (!chooser.openRegister())
        return false;
    chooser.exec();
    return chooser.CanLogin();
}

bool TfrmSelectDB::openRegister()
{
    // Reset first so a repeated call starts with no choice and no store. A failure below leaves
    // m_store null, and every handler checks for that.
    m_canLogin = false;
    m_store.reset();
    if (isNetwork()) {
        // In network mode only the login button stays, since the other actions work on local
        // files.
        for (QPushButton *b : {m_btnNew, m_btnDel, m_btnMod, m_btnClose})
            b->hide();
        QString failure;
        {
            // QPointer becomes null if the banner is deleted while connecting, so close is called
            // only on a live banner.
            QPointer<TfrmProcess> banner = TfrmProcess::showBanner();
            try {
                // The data module's reading of Servercfg, so both connect alike.
                AppContext probe = m_ctx;
                m_store = AccountSetStore::openServer(Tdm(probe).serverParams());
            } catch (const SalesError &e) {
                failure = ConnectionMessages::ServerFailed + e.message();
            }
            // The banner is closed on both paths before any message box appears.
            if (banner)
                banner->close();
        }
        // After the warning the server settings dialog is offered. Its saved values apply only on
        // the next start, so false is returned either way.
        if (!failure.isEmpty()) {
            ShowWarnBox(failure);
            TfrmNetConfig::showModal(m_ctx.AppPath);
            return false;
        }
    } else {
        try {
            m_store = AccountSetStore::openLocal(m_ctx.AppPath);
        } catch (const SalesError &e) {
            ShowWarnBox(e.message());
            return false;
        }
    }
    loadList();
    return true;
}

void TfrmSelectDB::loadList()
{
    // Rows are cleared first, so a null store or a read error leaves an empty grid, which
    // btnInClick and chosenLocalSet treat as having no account sets.
    m_grid->setRowCount(0);
    if (!m_store)
        return;
    QList<AccountSetEntry> entries;
    try {
        entries = m_store->list();
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("读取账套管理文件失败。") + e.message());
        return;
    }
    m_grid->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const AccountSetEntry &e = entries[row];
        m_grid->setItem(row, 0, new QTableWidgetItem(e.name));
        m_grid->setItem(row, 1, new QTableWidgetItem(e.created));
        m_grid->setItem(row, 2, new QTableWidgetItem(e.note));
    }
    // The first row is preselected so login works at once. An empty list leaves currentRow at -1,
    // and selectedName then returns an empty string.
    if (!entries.isEmpty())
        m_grid->selectRow(0);
}

QString TfrmSelectDB::selectedName() const
{
    const int row = m_grid->currentRow();
    // currentRow is -1 when no row is current, and the cell may hold no item; both give an empty
    // name.
    const QTableWidgetItem *item = row >= 0 ? m_grid->item(row, 0) : nullptr;
    return item ? item->text().trimmed() : QString();
}

bool TfrmSelectDB::fileMissing(const QString &name) const
{
    // A null store counts as missing, so callers stop before using it.
    return !m_store || !m_store->fileExists(name);
}

QString TfrmSelectDB::chosenLocalSet(const QString &noChoice, const QString &fileGone) const
{
    // An empty result tells the caller to stop. It comes silently in network mode or without a
    // store. Otherwise a message is shown first, and the checks run in this order: no rows, no
    // selection, file gone.
    if (!m_store || isNetwork())
        return {};
    if (m_grid->rowCount() == 0) {
        ShowWarnBox(QStringLiteral("当前没有账套信息。"));
        return {};
    }
    const QString name = selectedName();
    if (name.isEmpty()) {
        ShowWarnBox(noChoice);
        return {};
    }
    if (fileMissing(name)) {
        ShowErrorBox(fileGone);
        return {};
    }
    return name;
}

void TfrmSelectDB::btnInClick()
{
    // This runs in both modes. Unlike delete and password change, the name is not checked against
    // an existing file.
    if (m_grid->rowCount() == 0) {
        ShowErrorBox(QStringLiteral("当前没有账套信息，不能进入系统。"));
        return;
    }
    const QString name = selectedName();
    if (name.isEmpty()) {
        ShowWarnBox(QStringLiteral("请选择一个账套。"));
        return;
    }
    // The choice is written into the shared context, where start-up reads it after choose returns.
    m_ctx.AccountSet = name;
    m_canLogin = true;
    accept();
}

void TfrmSelectDB::btnNewClick()
{
    if (!m_store || isNetwork())
        return;
    {
        // TfrmAddDB works on the store directly. Its block destroys the dialog before the list is
        // reloaded, whatever the dialog's result.
        TfrmAddDB dialog(*m_store, this);
        dialog.exec();
    }
    loadList();
}

void TfrmSelectDB::btnDelClick()
{
    const QString name = chosenLocalSet(QStringLiteral("请在列表中选择一个账套。"),
                                        QStringLiteral("当前选中的账套文件不存在，删除失败。"));
    if (name.isEmpty())
        return;
    if (!AskYesNo(QStringLiteral("是否真的要删除当前选中的账套文件：[ ") + name + QStringLiteral(" ]")))
        return;
    QString password;
    // Cancelling the password prompt ends the delete with nothing changed.
    if (!TfrmDBPassword::ask(this, passwordPrompt(QStringLiteral("输入账套密码:(默认为 %1)")), &password))
        return;
    AccountSetStore::RemoveResult result;
    try {
        result = m_store->remove(name, password);
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("删除账套发生错误:") + e.message());
        return;
    }
    // Only Removed changes the grid, and it drops the current row instead of reloading the list.
    switch (result) {
    case AccountSetStore::RemoveResult::Removed:
        m_grid->removeRow(m_grid->currentRow());
        ShowInfoBox(QStringLiteral("该账套已删除。"));
        break;
    case AccountSetStore::RemoveResult::WrongPassword:
        ShowWarnBox(QStringLiteral("您提供的账套密码不正确，不能删除。"));
        break;
    case AccountSetStore::RemoveResult::FileMissing:
        ShowErrorBox(QStringLiteral("当前选中的账套文件不存在，删除失败。"));
        break;
    case AccountSetStore::RemoveResult::FileNotRemoved:
        ShowErrorBox(QStringLiteral("删除账套失败。"));
        break;
    }
}

void TfrmSelectDB::btnModClick()
{
    const QString name =
        chosenLocalSet(QStringLiteral("请选择一个账套。"), QStringLiteral("当前选中的账套文件不存在。"));
    if (name.isEmpty())
        return;
    QString oldPassword, newPassword, repeat;
    if (!TfrmDBPassword::ask(this, passwordPrompt(QStringLiteral("请输入旧密码：(默认为 %1)")), &oldPassword)
        || !TfrmDBPassword::ask(this, QStringLiteral("请输入新密码："), &newPassword)
        || !TfrmDBPassword::ask(this, QStringLiteral("请再次输入新密码："), &repeat))
        return;
    // Compared after trimming, so "abc " and "abc" match; the store receives newPassword as typed.
    if (newPassword.trimmed() != repeat.trimmed()) {
        ShowWarnBox(QStringLiteral("两次输入的新密码不一致，请重新输入。"));
        return;
    }
    try {
        // A false return from the store is reported as a wrong old password; other failures arrive
        // as SalesError.
        if (m_store->changePassword(name, oldPassword, newPassword))
            ShowInfoBox(QStringLiteral("该账套的新密码修改成功，请记住新密码。"));
        else
            ShowWarnBox(QStringLiteral("输入的账套旧密码不正确，请重试。"));
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("修改失败：") + e.message());
    }
}
