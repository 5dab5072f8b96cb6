/*
 * Builds the report output dialog: a one-item list naming the template, plus buttons that call
 * output with Preview, Print or Design. Prepare binds a print kind to its data, read from the
 * database by bill code or handed over as rows. It also records the template name and title, and
 * it refuses when the template file is absent. ShowReport runs Prepare and then the modal loop.
 * output checks the template again, hands the work to ReportActions::run, marks a bill printed
 * after a real print and closes the dialog. Every failure is shown to the user and keeps the
 * dialog open.
 */
#include "reportoutput.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "previewwindow.h"
#include "reportactions.h"
#include "reports/printdata.h"
#include "reports/printjob.h"
#include "reports/reportmessages.h"
#include "reports/reporttemplates.h"
#include "settings/companystore.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

TfrmReport::TfrmReport(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("TfrmReport"));
    setWindowTitle(QStringLiteral("报表输出"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstReport"));

    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // With auto-default off, no button becomes the default just by taking focus, so Enter does
        // not fire an output by accident.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *preview = button("btnYes", QStringLiteral("打印预览"));
    QPushButton *print = button("btnPrint", QStringLiteral("直接打印"));
    QPushButton *design = button("btnDes", QStringLiteral("设计单据"));
    QPushButton *close = button("btnClose", QStringLiteral("关闭(&C)"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {preview, print, design})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(380, 240);

    connect(preview, &QPushButton::clicked, this, [this] { output(Output::Preview); });
    connect(print, &QPushButton::clicked, this, [this] { output(Output::Print); });
    connect(design, &QPushButton::clicked, this, [this] { output(Output::Design); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmReport::templateExists() const
{
    return QFileInfo(ReportTemplates::filePath(Session::ctx().AppPath, m_templateName)).isFile();
}

bool TfrmReport::Prepare(TBillType kind, const QString &billCode)
{
    const QString code = billCode.trimmed();
    ReportData data;
    try {
        // Bill kinds are read by their trimmed code; any other kind gets no rows, only the company
        // record and the session context.
        if (PrintKinds::isBill(kind)) {
            data = PrintData::loadBill(Session::db(), kind, code, Session::ctx());
        } else {
            data = PrintData::forRows(kind, {}, -1, CompanyStore(Session::db()).load(), Session::ctx());
        }
    } catch (const SalesError &e) {
        // A missing bill keeps its own message; any other read error is wrapped as a read failure.
        ShowErrorBox(e.message() == ReportMessages::BillNotFound ? e.message() : ReportMessages::readFailed(e.message()));
        return false;
    }
    // On failure the title and bill code keep their earlier values. On success the trimmed code
    // replaces the kind's caption as the title, which run receives as the export file base name.
    if (!Prepare(kind, data))
        return false;
    m_title = code;
    // Only bill kinds keep a code, so only they are marked printed after a print.
    m_billCode = PrintKinds::isBill(kind) ? code : QString();
    return true;
}

bool TfrmReport::Prepare(TBillType kind, const ReportData &data)
{
    m_kind = kind;
    m_data = data;
    m_templateName = PrintKinds::templateName(kind);
    m_title = PrintKinds::caption(kind);
    m_list->clear();
    m_list->addItem(QStringLiteral("报表模版"));
    m_list->setCurrentRow(0);
    // The fields and the list item are already replaced when this refuses, so the dialog reflects
    // the new kind even though it will not be shown.
    if (!templateExists()) {
        ShowErrorBox(ReportMessages::MissingFile);
        return false;
    }
    return true;
}

bool TfrmReport::ShowReport(TBillType kind, const QString &billCode)
{
    if (!Prepare(kind, billCode))
        return false;
    exec();
    return true;
}

bool TfrmReport::ShowReport(TBillType kind, const ReportData &data)
{
    if (!Prepare(kind, data))
        return false;
    exec();
    return true;
}

bool TfrmReport::output(Output what)
{
    const QString appPath = Session::ctx().AppPath;
    // Checked again here because the file can disappear while the dialog is open; an empty name
    // means Prepare never bound a kind.
    if (m_templateName.isEmpty() || !templateExists()) {
        ShowErrorBox(ReportMessages::missingFileOnOutput());
        return false;
    }
    try {
        // run returns false only when the printer choice was cancelled; the dialog then stays open
        // without a message.
        if (!ReportActions::run(what, appPath, m_templateName, m_data, m_title, this))
            return false;
    } catch (const SalesError &e) {
        ShowErrorBox(ReportMessages::printFailed(e.message()));
        return false;
    }
    // Marked only after a real print of a bill read by code; preview and design leave the printed
    // state alone.
    if (what == Output::Print && !m_billCode.isEmpty())
        ReportActions::markPrinted(m_kind, m_billCode);
    accept();
    return true;
}
