/*
 * SQL console window. The user types or loads SQL and runs it either as a query, whose rows appear
 * in a DataGrid through SqlResultModel, or as updates sent to the session database. m_unrun marks
 * text that is not blank and has not been run or loaded since it was typed. mayLeave asks before
 * that text is abandoned, and both closeEvent and reject pass through it; m_leaving lets the
 * question be asked only once. allowed reads the user's right to the mmSQL command from the rights
 * store.
 */
#include "frmsql.h"

#include "app/messagebox.h"
#include "app/session.h"
#include "data/datagrid.h"
#include "maintenance/sqltool.h"
#include "maintenancecommands.h"
#include "security/rightsstore.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

TfrmSQL::TfrmSQL(QWidget *parent)
    : TfrmBase(parent)
{
    FormCreate();
}

TfrmSQL::~TfrmSQL()
{
    // The grid lets go of the model before the model's connection closes.
    if (m_grid)
        m_grid->setModel(nullptr);
    if (m_model)
        m_model->clear();
}

bool TfrmSQL::allowed()
{
    // Rights are read for the session's user. The first row whose module name matches mmSQL,
    // ignoring case, decides, and only CanPop equal to 1 allows.
    const QList<ModuleRight> rights = RightsStore(Session::db()).menuRights(Session::ctx().UserCode);
    for (const ModuleRight &r : rights)
        if (r.ModuleEnName.compare(QLatin1String("mmSQL"), Qt::CaseInsensitive) == 0)
            return r.CanPop == 1;
    // No row for the command: the menu leaves it enabled as well.
    return true;
}

void TfrmSQL::FormCreate()
{
    // The base setup runs before this window's own widgets are built.
    TfrmBase::FormCreate();
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("SQL脚本维护工具"));
    setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(910, 483);

    m_query = new QRadioButton(QStringLiteral("查询命令"), this);
    m_query->setObjectName(QStringLiteral("RadioButton1"));
    m_update = new QRadioButton(QStringLiteral("更新命令"), this);
    m_update->setObjectName(QStringLiteral("RadioButton2"));
    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *run = button("BitBtn1", QStringLiteral("执行"));
    QPushButton *load = button("BitBtn2", QStringLiteral("载入SQL文件"));
    QPushButton *quit = button("BitBtn3", QStringLiteral("退出"));
    QPushButton *clearText = button("BitBtn4", QStringLiteral("清空命令"));

    m_sql = new QPlainTextEdit(this);
    m_sql->setObjectName(QStringLiteral("mmSQL"));
    QFont mono(QStringLiteral("Courier New"), 9);
    mono.setStyleHint(QFont::Monospace);
    // The fallback families supply a monospace face, including ones with Chinese glyphs, where
    // Courier New is absent.
    mono.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("WenQuanYi Micro Hei Mono"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    m_sql->setFont(mono);
    m_sql->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves the focus instead of inserting a tab character.
    m_sql->setTabChangesFocus(true);

    m_model = new SqlResultModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(m_sql);
    splitter->addWidget(m_grid);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({260, 160});

    auto *top = new QHBoxLayout;
    top->addWidget(m_query);
    top->addWidget(m_update);
    top->addStretch();
    top->addWidget(run);
    top->addWidget(load);
    top->addWidget(clearText);
    top->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    connect(run, &QPushButton::clicked, this, &TfrmSQL::BitBtn1Click);
    connect(load, &QPushButton::clicked, this, &TfrmSQL::BitBtn2Click);
    connect(quit, &QPushButton::clicked, this, &TfrmSQL::BitBtn3Click);
    connect(clearText, &QPushButton::clicked, this, &TfrmSQL::BitBtn4Click);
    // Any edit marks the text as unrun unless it is blank after trimming. setPlainText and clear
    // also emit textChanged, so the load and clear handlers reset m_unrun after calling them.
    connect(m_sql, &QPlainTextEdit::textChanged, this, [this] { m_unrun = !m_sql->toPlainText().trimmed().isEmpty(); });
    setTabOrder(m_sql, m_query);
    setTabOrder(m_query, m_update);
    setTabOrder(m_update, run);
    setTabOrder(run, load);
    setTabOrder(load, clearText);
    setTabOrder(clearText, quit);
    setTabOrder(quit, m_grid);
    m_sql->setFocus();
}

bool TfrmSQL::FormKeyPress(QKeyEvent *)
{
    // Enter starts a new line in the SQL text.
    return false;
}

void TfrmSQL::BitBtn1Click()
{
    // The trimmed text is used for the emptiness check and for the query, while updates receive
    // the untrimmed text.
    const QString text = m_sql->toPlainText().trimmed();
    if (text.isEmpty()) {
        ShowWarnBox(Empty);
        m_sql->setFocus();
        return;
    }
    // When neither radio button is checked, nothing runs and no message is shown.
    if (m_query->isChecked()) {
        // Queries run on a second connection opened from the session database, and the old result
        // is cleared first. If setQuery throws, the grid is left empty.
        m_model->clear();
        try {
            m_model->setQuery(SqlTool::openSecondConnection(Session::db()), text);
            m_unrun = false;
        } catch (const SalesError &e) {
            ShowWarnBox(QueryFailed + e.message());
        }
        return;
    }
    if (m_update->isChecked()) {
        try {
            SqlTool::runUpdates(Session::db(), m_sql->toPlainText());
            m_unrun = false;
            ShowInfoBox(UpdateDone);
        } catch (const SalesError &e) {
            ShowWarnBox(UpdateFailed + e.message());
        }
    }
}

void TfrmSQL::BitBtn2Click()
{
    // An empty path means no file was chosen, so nothing is loaded.
    const QString file = MaintenanceCommands::askFile(
        this, {false, QStringLiteral("载入SQL文件"), QString(), QStringLiteral("*.txt;;*.sql")});
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowErrorBox(f.errorString());
        return;
    }
    // The file is read whole and decoded as UTF-8. Loaded text does not count as unrun until it is
    // edited.
    m_sql->setPlainText(QString::fromUtf8(f.readAll()));
    m_unrun = false;
}

void TfrmSQL::BitBtn4Click()
{
    m_sql->clear();
    m_unrun = false;
    m_sql->setFocus();
}

void TfrmSQL::BitBtn3Click()
{
    // close goes through closeEvent, so the unrun-text question still applies.
    close();
}

bool TfrmSQL::mayLeave()
{
    if (m_leaving)
        return true;
    if (m_unrun && !AskYesNo(LeaveUnrun))
        return false;
    m_leaving = true;
    // The model is cleared as soon as leaving is decided.
    m_model->clear();
    return true;
}

void TfrmSQL::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open with the text intact.
    if (!mayLeave()) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}

// reject also goes through mayLeave, so leaving by rejection asks the same question as closing.
void TfrmSQL::reject()
{
    if (mayLeave())
        TfrmBase::reject();
}
