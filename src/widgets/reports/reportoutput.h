#pragma once

#include "reportactions.h"

#include "app/formbase.h"
#include "reports/printkind.h"
#include "reports/reportdata.h"

class QListWidget;

/**
 * The report output dialog ("报表输出"): one fixed template per print kind,
 * filled with a bill read by code or with the rows a report window hands
 * over; preview, print or design it.
 */
class TfrmReport : public TfrmBase
{
    Q_OBJECT
public:
    using Output = ReportActions::Output;

    explicit TfrmReport(QWidget *parent = nullptr);

    /**
     * Binds the kind's data and shows the dialog modally; returns false without
     * showing it when the template file is missing or the bill cannot be read
     * (the reason shown). A report kind read this way has no rows.
     */
    bool ShowReport(TBillType kind, const QString &billCode);
    /** The same with the data sets of a report window. */
    bool ShowReport(TBillType kind, const ReportData &data);

    /** What ShowReport does before showing itself. */
    bool Prepare(TBillType kind, const QString &billCode);
    bool Prepare(TBillType kind, const ReportData &data);

    TBillType kind() const { return m_kind; }
    QString templateName() const { return m_templateName; }
    const ReportData &data() const { return m_data; }

    /** The output buttons; closes the dialog when done, stays open (the reason shown) on failure. */
    bool output(Output what);

private:
    bool templateExists() const;

    TBillType m_kind = btSXCH;
    QString m_billCode; ///< the bill read by code; marked printed once it went to paper
    QString m_templateName;
    QString m_title;
    ReportData m_data;
    QListWidget *m_list = nullptr;
};
