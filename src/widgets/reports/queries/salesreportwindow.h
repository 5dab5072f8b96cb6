#pragma once

#include "basequeryleftmanager.h"
#include "reports/salesreports.h"

#include <QMap>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class ReportChart;
class TFilterCombo;

/**
 * What the ten sales and receivables reports share, set up from the report's
 * definition: the condition panel (filters whose box is enabled only while
 * its check box is ticked and whose drop-down opens the picker, the approval
 * radio group or check box, the period box), generating, viewing the source
 * bill, printing the whole result with the report's print kind, and the bar
 * chart of the period reports and the summaries.
 *
 * The chart sits under the grid; `btnChart` hides and shows it, and the
 * choice is kept per window in GridDB/<form name>.db, section [ReportChart],
 * key Visible. `btnSaveChart` writes it as a PNG file.
 */
class TfrmSalesReport : public TfrmBaseQueryLeftManager
{
    Q_OBJECT
public:
    using ReportId = SalesReports::ReportId;
    using Filter = SalesReports::Filter;

    ReportId reportId() const { return m_id; }
    const SalesReports::Definition &definition() const { return m_def; }

    void ViewRecord() override;
    void RefreshRecord() override;
    void PrintRecord() override;

    /** The conditions the panel holds now. */
    SalesReports::Conditions conditions() const;

    /** Null for the reports without a chart. */
    ReportChart *reportChart() const { return m_chart; }
    bool isChartShown() const;
    /** Shows or hides the chart and remembers the choice for this window. */
    void setChartShown(bool shown);
    /** Asks for a file name and writes the chart as PNG; false when cancelled or failed (the reason shown). */
    bool saveChart();
    /** Asks for the chart's file name; tests answer here. */
    void setChartFileChooser(SaveFileChooser chooser) { m_chooseChartFile = std::move(chooser); }

    static inline const QString OpenFailed = QStringLiteral("打开窗体失败。");

protected:
    TfrmSalesReport(ReportId id, QWidget *parent);

    void FormOpen() override;

private:
    struct FilterControls
    {
        QCheckBox *check = nullptr;
        TFilterCombo *box = nullptr;
    };

    void buildFilters();
    void buildApproval();
    void buildPeriodBox();
    void buildChart();
    void orderTabs();
    void pick(Filter filter);
    void openBill(const QString &billCode);
    QVariantMap currentRowValues() const;
    int currentRow() const;
    bool readChartShown() const;

    ReportId m_id;
    SalesReports::Definition m_def;
    QMap<Filter, FilterControls> m_filters;
    QGroupBox *m_radioGroup = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QCheckBox *btnSh = nullptr;
    QComboBox *cbbSh = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *m_periodBox = nullptr;
    ReportChart *m_chart = nullptr;
    QToolButton *btnChart = nullptr;
    QToolButton *btnSaveChart = nullptr;
    SaveFileChooser m_chooseChartFile;
};
