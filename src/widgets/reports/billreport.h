#pragma once

#include "reportactions.h"

#include "app/formbase.h"

#include <QStringList>

class QListWidget;

/**
 * The delivery-note dialog ("送货单报表管理"): prints a shipment bill with one
 * of the delivery-note templates listed in `ZlReport`, lets the user design
 * and rename them.
 */
class TfrmBillReport : public TfrmBase
{
    Q_OBJECT
public:
    using Output = ReportActions::Output;

    explicit TfrmBillReport(const QString &billCode = {}, QWidget *parent = nullptr);

    void setBillCode(const QString &billCode) { m_billCode = billCode.trimmed(); }
    QString billCode() const { return m_billCode; }

    /** The template names as listed. */
    QStringList reportNames() const;
    /** Reads the list again and selects `select` (the first entry when absent). */
    void LoadReports(const QString &select = {});

    /**
     * The output buttons: the chosen template filled with the bill. Closes the
     * dialog when done; false (the reason shown) when nothing was output.
     */
    bool output(Output what);
    /** The rename button; true when the template got its new name. */
    bool RenameReport();

private:
    QString m_billCode;
    QListWidget *m_list = nullptr;
};
