/*
 * Lists the delivery-note templates and runs preview, print or design on the chosen one for the
 * bill given at construction, or renames a template. Each output checks the selection and the
 * template file, builds the report data from the bill (or sample lines for design without a bill),
 * and hands it to ReportActions. A completed output closes the dialog, and a printed bill is
 * marked as printed. A rename reloads the list with the new name selected.
 */
#include "billreport.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "previewwindow.h"
#include "reportactions.h"
#include "reports/printdata.h"
#include "reports/printjob.h"
#include "reports/reportmessages.h"
#include "reports/reporttemplates.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBillReport::TfrmBillReport(const QString &billCode, QWidget *parent)
    : TfrmBase(parent), m_billCode(billCode.trimmed())
{
    setObjectName(QStringLiteral("TfrmBillReport"));
    setWindowTitle(QStringLiteral("送货单报表管理"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstReport"));
    m_list->setToolTip(QStringLiteral("双击可执行报表输出操作"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, Enter does not press one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *preview = button("btnYes", QStringLiteral("打印预览"));
    QPushButton *print = button("btnPrint", QStringLiteral("直接打印"));
    QPushButton *design = button("btnDes", QStringLiteral("设计单据"));
    QPushButton *rename = button("BitBtn1", QStringLiteral("重命名单据"));
    QPushButton *close = button("btnClose", QStringLiteral("关闭"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {preview, print, design, rename})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(420, 300);

    connect(preview, &QPushButton::clicked, this, [this] { output(Output::Preview); });
    connect(print, &QPushButton::clicked, this, [this] { output(Output::Print); });
    connect(design, &QPushButton::clicked, this, [this] { output(Output::Design); });
    connect(rename, &QPushButton::clicked, this, &TfrmBillReport::RenameReport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a template previews it.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { output(Output::Preview); });

    LoadReports();
}

QStringList TfrmBillReport::reportNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names << m_list->item(i)->text();
    return names;
}

void TfrmBillReport::LoadReports(const QString &select)
{
    m_list->clear();
    try {
        // A failed read shows its error and leaves the list empty.
        m_list->addItems(ReportTemplates::deliveryNoteNames(Session::db()));
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
    const QList<QListWidgetItem *> found =
        select.isEmpty() ? QList<QListWidgetItem *>() : m_list->findItems(select, Qt::MatchExactly);
    // The template named in select is selected if present, otherwise the first; an empty list
    // selects nothing.
    QListWidgetItem *item = found.isEmpty() ? m_list->item(0) : found.first();
    if (item)
        m_list->setCurrentItem(item);
}

bool TfrmBillReport::output(Output what)
{
    QListWidgetItem *item = m_list->currentItem();
    // A current item that is not selected counts as no choice.
    if (!item || !item->isSelected()) {
        ShowWarnBox(ReportMessages::ChooseTemplate);
        return false;
    }
    const QString name = item->text().trimmed();
    const QString appPath = Session::ctx().AppPath;
    // The name must pass isValidName before the template file is checked for existence under the
    // application path.
    if (!ReportTemplates::isValidName(name) || !QFileInfo(ReportTemplates::filePath(appPath, name)).isFile()) {
        ShowWarnBox(ReportMessages::MissingFile);
        return false;
    }
    try {
        // The designer opens without a bill too: it then previews made-up lines.
        const ReportData data = what == Output::Design && m_billCode.isEmpty()
            ? PrintData::sample(btSXCH, 5, Session::ctx())
            : PrintData::loadBill(Session::db(), btSXCH, m_billCode, Session::ctx());
        // A false from run leaves the dialog open with nothing marked.
        if (!ReportActions::run(what, appPath, name, data, m_billCode, this))
            return false;
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
    // Marking as printed happens only for a direct print of a real bill.
    if (what == Output::Print && !m_billCode.isEmpty())
        ReportActions::markPrinted(btSXCH, m_billCode);
    accept();
    return true;
}

bool TfrmBillReport::RenameReport()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        ShowWarnBox(ReportMessages::ChooseTemplate);
        return false;
    }
    const QString oldName = item->text().trimmed();
    QString newName = oldName;
    // A cancelled input box leaves the template unchanged.
    if (!InputQuery(ReportMessages::RenameTitle, ReportMessages::renamePrompt(oldName), newName))
        return false;
    newName = newName.trimmed();
    try {
        // A false from rename means nothing changed and the list is not reloaded.
        if (!ReportTemplates::rename(Session::db(), Session::ctx().AppPath, oldName, newName))
            return false;
    } catch (const SalesError &e) {
        ShowInfoBox(e.message());
        return false;
    }
    // The reload selects the renamed template.
    LoadReports(newName);
    return true;
}
