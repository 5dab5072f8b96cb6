/*
 * Runs every sales report from one window class driven by the report's definition: the constructor
 * reads it and builds the period box, the filter rows, the approval control and the optional
 * chart, then fixes the tab order. FormOpen resets the conditions to the report's defaults and
 * calls RefreshRecord, which turns conditions() into a query for the session's database dialect
 * and hands it to openReport. ViewRecord opens the bill of the current row, PrintRecord builds
 * print data from the model's query and the current row, and the chart's visibility is kept in the
 * grid layout's ini file.
 */
#include "salesreportwindow.h"

#include "app/error.h"
#include "app/inifile.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "bills/pickers/selectcustom.h"
#include "bills/pickers/selectemp.h"
#include "bills/pickers/selectsp.h"
#include "bills/windows/shthbill.h"
#include "bills/windows/sxchbill.h"
#include "data/database.h"
#include "data/gridlayout.h"
#include "data/sqllistmodel.h"
#include "filtercombo.h"
#include "masterdata/listframe/listgrid.h"
#include "masterdata/listframe/waitindication.h"
#include "reportchart.h"
#include "reports/reportmessages.h"
#include "reports/reportoutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using SalesReports::ApprovalControl;
using SalesReports::Filter;
using SalesReports::PeriodBox;
using SalesReports::ReportId;

// Section and key of the chart's visibility in the window's grid layout ini file.
const QString ChartSection = QStringLiteral("ReportChart");
const QString ChartVisibleKey = QStringLiteral("Visible");

struct FilterText
{
    const char *check;
    const char *box;
    QString caption;
};

FilterText filterText(Filter filter, ReportId id)
{
    // Only the two detail reports get the spaced handler caption; the object names are the same in
    // every report.
    const bool detail = id == ReportId::SXCHDetail || id == ReportId::SXTHDetail;
    switch (filter) {
    case Filter::Customer: return {"btnUnit", "cbbUnit", QStringLiteral("客户名称")};
    case Filter::Handler: return {"btnMan", "cbbMan", detail ? QStringLiteral("经  手 人") : QStringLiteral("经手人")};
    case Filter::ProductCode: return {"btnSpCode", "cbbSpCode", QStringLiteral("货品编码")};
    case Filter::ProductName: return {"btnSpName", "cbbSpName", QStringLiteral("货品名称")};
    case Filter::ProductSpec: return {"btnSpKg", "cbbkg", QStringLiteral("货品规格")};
    }
    // Reached only with a value outside the listed filters; both names are then empty.
    return {"", "", QString()};
}

/** The chart of a report, or nullopt for the reports without one. */
std::optional<ReportChart::Setup> chartSetup(ReportId id)
{
    // Period reports draw both amount columns over every row up to 400; the summaries draw only
    // the first 20 rows of one column.
    const QStringList periodValues{QStringLiteral("单据总金额"), QStringLiteral("已收总金额")};
    const QString periodTitle = QStringLiteral("单据总金额与已收总金额");
    const QString summaryTitle = QStringLiteral("销售总金额");
    // A day report over a year still fits; longer periods are cut and say so.
    constexpr int PeriodBars = 400;
    switch (id) {
    case ReportId::DaySale: return ReportChart::Setup{periodTitle, QStringLiteral("日期"), periodValues, PeriodBars, true};
    case ReportId::MonthSale: return ReportChart::Setup{periodTitle, QStringLiteral("月份"), periodValues, PeriodBars, true};
    case ReportId::YearSale: return ReportChart::Setup{periodTitle, QStringLiteral("年份"), periodValues, PeriodBars, true};
    case ReportId::KhSum: return ReportChart::Setup{summaryTitle, QStringLiteral("客户名称"), {summaryTitle}, 20, false};
    case ReportId::EmpSum: return ReportChart::Setup{summaryTitle, QStringLiteral("经手人"), {summaryTitle}, 20, false};
    case ReportId::SpSum: return ReportChart::Setup{summaryTitle, QStringLiteral("货品名称"), {summaryTitle}, 20, false};
    default: return std::nullopt;
    }
}

}

TfrmSalesReport::TfrmSalesReport(ReportId id, QWidget *parent)
    : TfrmBaseQueryLeftManager(parent)
    , m_id(id)
    , m_def(SalesReports::definition(id))
    , m_chooseChartFile([](QWidget *owner, const QString &title, const QString &filter) {
        // No overwrite prompt here, because saveChart itself refuses a name that already exists.
        return QFileDialog::getSaveFileName(owner, title, QString(), filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    })
{
    setObjectName(m_def.formName);
    setWindowTitle(m_def.caption);
    setRightsKey(m_def.menuName);
    // Drops the first three characters of the form name: a form name "frmDaySale" gives
    // "dsDaySale".
    mainDataSet()->setObjectName(QStringLiteral("ds") + m_def.formName.mid(3));
    mainDataSet()->setPaging(SalesReports::paging(id));
    setFooterFields(m_def.footerTitles);

    QToolButton *view = toolButton(QStringLiteral("btnView"));
    view->setVisible(m_def.canView);
    // Disabled as well as hidden, and ViewRecord also checks canView.
    view->setEnabled(m_def.canView);
    if (!m_def.refreshCaption.isEmpty())
        toolButton(QStringLiteral("btnRefresh"))->setText(m_def.refreshCaption.trimmed());

    if (m_def.period == PeriodBox::Month) {
        Label1->setText(QStringLiteral("起日 "));
        Label2->setText(QStringLiteral("止日 "));
    } else if (m_def.period == PeriodBox::Year) {
        Label1->setText(QStringLiteral("起日"));
        Label2->setText(QStringLiteral("止日"));
    }
    buildPeriodBox();
    buildFilters();
    buildApproval();
    buildChart();
    orderTabs();
    // The left panel gets its defined width and the grid side the rest of a 1024-wide total.
    Splitter1->setSizes({m_def.leftPanelWidth, 1024 - m_def.leftPanelWidth});
}

// --- the condition panel ------------------------------------------------------------------------

void TfrmSalesReport::buildPeriodBox()
{
    // Without a period box, Label3 and m_periodBox stay null; orderTabs and FormOpen check for
    // that.
    if (m_def.period == PeriodBox::None)
        return;
    Label3 = new QLabel(QStringLiteral("业务日期"), tsLeft);
    Label3->setObjectName(QStringLiteral("Label3"));
    m_periodBox = new QComboBox(tsLeft);
    const bool month = m_def.period == PeriodBox::Month;
    m_periodBox->setObjectName(month ? QStringLiteral("cbbMonth") : QStringLiteral("cbbYear"));
    m_periodBox->addItems(month ? SalesReports::monthPeriodItems() : SalesReports::yearPeriodItems());
    Label3->setBuddy(m_periodBox);
    addTopRow(Label3, m_periodBox);
    // Choosing an item only sets the range; generating is the button's.
    connect(m_periodBox, &QComboBox::activated, this, [this, month](int item) {
        try {
            const QDate today = QDate::currentDate();
            const auto [from, to] = month ? SalesReports::monthPeriod(item, today, dDate2->date())
                                          : SalesReports::yearPeriod(item, today);
            dDate1->setDate(from);
            dDate2->setDate(to);
        } catch (const SalesError &e) {
            ShowWarnBox(e.message());
        }
    });
}

void TfrmSalesReport::buildFilters()
{
    // Each filter of the definition gets a check box and a condition box, and the box stays
    // disabled until its check is ticked.
    for (Filter filter : m_def.filters) {
        const FilterText text = filterText(filter, m_id);
        FilterControls controls;
        controls.check = new QCheckBox(text.caption, tsLeft);
        controls.check->setObjectName(QLatin1String(text.check));
        controls.box = new TFilterCombo(tsLeft);
        controls.box->setObjectName(QLatin1String(text.box));
        // A read-only box ignores typed keys, so only pick() fills it.
        controls.box->setReadOnlyText(m_def.boxesReadOnly);
        controls.box->setEnabled(false);
        controls.box->setMinimumWidth(120);
        addConditionRow(controls.check, controls.box);
        connect(controls.check, &QCheckBox::toggled, controls.box, &QWidget::setEnabled);
        connect(controls.box, &TFilterCombo::pickRequested, this, [this, filter] { pick(filter); });
        m_filters.insert(filter, controls);
    }
}

void TfrmSalesReport::buildApproval()
{
    switch (m_def.approval) {
    case ApprovalControl::None:
        return;
    case ApprovalControl::CheckCombo:
        btnSh = new QCheckBox(QStringLiteral("审核状态"), tsLeft);
        btnSh->setObjectName(QStringLiteral("btnSh"));
        cbbSh = new QComboBox(tsLeft);
        cbbSh->setObjectName(QStringLiteral("cbbSh"));
        cbbSh->addItems({QStringLiteral("未审核"), QStringLiteral("已审核")});
        // No state is chosen at first; conditions() counts that as all bills.
        cbbSh->setCurrentIndex(-1);
        cbbSh->setEnabled(false);
        addConditionRow(btnSh, cbbSh);
        connect(btnSh, &QCheckBox::toggled, cbbSh, &QWidget::setEnabled);
        return;
    case ApprovalControl::RadioGroup: {
        m_radioGroup = new QGroupBox(QStringLiteral("状态选项"), tsLeft);
        m_radioGroup->setObjectName(QStringLiteral("RadioGroup1"));
        auto *column = new QVBoxLayout(m_radioGroup);
        const auto radio = [this, column](const char *name, const QString &caption) {
            auto *button = new QRadioButton(caption, m_radioGroup);
            button->setObjectName(QLatin1String(name));
            column->addWidget(button);
            // A click (or an arrow key moving the choice) regenerates at once.
            connect(button, &QRadioButton::clicked, this, [this] { RefreshRecord(); });
            return button;
        };
        RadioButton1 = radio("RadioButton1", QStringLiteral("统计已审核单据"));
        RadioButton2 = radio("RadioButton2", QStringLiteral("统计未审核单据"));
        RadioButton3 = radio("RadioButton3", QStringLiteral("统计全部单据"));
        RadioButton1->setChecked(true);
        addBottomWidget(m_radioGroup);
        return;
    }
    }
}

void TfrmSalesReport::orderTabs()
{
    QList<QWidget *> chain;
    if (m_periodBox)
        chain << m_periodBox;
    chain << dDate1 << dDate2;
    for (Filter filter : m_def.filters)
        chain << m_filters.value(filter).check << m_filters.value(filter).box;
    if (btnSh)
        chain << btnSh << cbbSh;
    chain << btnCount;
    if (m_radioGroup)
        chain << RadioButton1;
    chain << DBGrid;
    // Links each widget to the next, from the period box down to the grid.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void TfrmSalesReport::pick(Filter filter)
{
    // Nothing happens when no box is stored for this filter.
    TFilterCombo *box = m_filters.value(filter).box;
    if (!box)
        return;
    QString result;
    switch (filter) {
    case Filter::Customer: {
        TfrmSelectCustom picker(this);
        picker.exec();
        result = picker.GetCusCode();
        break;
    }
    case Filter::Handler: {
        TfrmSelectEmp picker(this);
        picker.exec();
        result = picker.GetEmpCode();
        break;
    }
    case Filter::ProductCode:
    case Filter::ProductName:
    case Filter::ProductSpec: {
        TfrmSelectSp picker(this);
        picker.ShowSpInfo();
        // The three product filters share one picker and take the code, name or spec of the chosen
        // product, trimmed.
        if (const std::optional<ZlSpInfo> &sp = picker.GetSpInfo()) {
            result = filter == Filter::ProductCode ? sp->SpCode
                     : filter == Filter::ProductName ? sp->SpName
                                                     : sp->SpKg;
            result = result.trimmed();
        }
        break;
    }
    }
    // Leaving the picker without a choice empties the box.
    box->setText(result);
    box->setFocus();
}

SalesReports::Conditions TfrmSalesReport::conditions() const
{
    SalesReports::Conditions c;
    c.from = dDate1->date();
    c.to = dDate2->date();
    // Only ticked filters count, and a ticked but empty box still adds its empty text.
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        if (it->check->isChecked())
            c.filters.insert(it.key(), it->box->text());
    // Reports without an approval control count approved bills only; the check and combo pair
    // gives all bills unless it is ticked with an item chosen: item 0 unapproved, item 1 approved.
    switch (m_def.approval) {
    case ApprovalControl::None:
        c.approval = SalesReports::Approval::Approved;
        break;
    case ApprovalControl::RadioGroup:
        c.approval = RadioButton2->isChecked()   ? SalesReports::Approval::Unapproved
                     : RadioButton3->isChecked() ? SalesReports::Approval::All
                                                 : SalesReports::Approval::Approved;
        break;
    case ApprovalControl::CheckCombo:
        c.approval = SalesReports::Approval::All;
        if (btnSh->isChecked() && cbbSh->currentIndex() == 0)
            c.approval = SalesReports::Approval::Unapproved;
        else if (btnSh->isChecked() && cbbSh->currentIndex() == 1)
            c.approval = SalesReports::Approval::Approved;
        break;
    }
    return c;
}

// --- opening and generating ---------------------------------------------------------------------

void TfrmSalesReport::FormOpen()
{
    // The report's default range and approval for today.
    const SalesReports::Conditions c = SalesReports::defaults(m_id, QDate::currentDate());
    dDate1->setDate(c.from);
    dDate2->setDate(c.to);
    for (const FilterControls &controls : std::as_const(m_filters)) {
        controls.check->setChecked(false);
        controls.box->setText(QString());
    }
    if (m_radioGroup) {
        RadioButton1->setChecked(c.approval == SalesReports::Approval::Approved);
        RadioButton2->setChecked(c.approval == SalesReports::Approval::Unapproved);
        RadioButton3->setChecked(c.approval == SalesReports::Approval::All);
    }
    if (btnSh) {
        btnSh->setChecked(false);
        cbbSh->setCurrentIndex(-1);
    }
    if (m_periodBox) {
        if (m_def.period == PeriodBox::Month) {
            // Only the displayed item changes; the dates come from the defaults, since
            // setCurrentIndex does not emit activated.
            m_periodBox->setCurrentIndex(0);
        } else {
            // "今年" is what the range shows, with no item chosen yet.
            m_periodBox->setCurrentIndex(-1);
            m_periodBox->setPlaceholderText(SalesReports::yearPeriodItems().value(0));
        }
    }
    // Opening runs the report at once with the defaults.
    RefreshRecord();
}

void TfrmSalesReport::RefreshRecord()
{
    ListQuery query;
    try {
        // Conditions the report cannot run with come back as a SalesError, and the old result
        // stays shown.
        query = SalesReports::query(m_id, Session::db().dialect(), conditions());
    } catch (const SalesError &e) {
        // Conditions the report cannot run with (an end before the start): nothing changes.
        ShowWarnBox(e.message());
        return;
    }
    // openReport shows any failure itself and empties the grid.
    openReport(query, m_def.errorPrefix);
}

// --- the current row: view and print -------------------------------------------------------------

int TfrmSalesReport::currentRow() const
{
    // -1 when there are no rows, no valid current index, or the index lies beyond the loaded rows.
    if (!hasRows())
        return -1;
    const QModelIndex current = DBGrid->currentIndex();
    return current.isValid() && current.row() < mainDataSet()->rowCount() ? current.row() : -1;
}

// Keyed by each column's field name; an empty map when there is no current row.
QVariantMap TfrmSalesReport::currentRowValues() const
{
    QVariantMap values;
    const int row = currentRow();
    if (row < 0)
        return values;
    const SqlListModel *model = mainDataSet();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = model->listColumn(c).field;
        values.insert(field, model->value(row, field));
    }
    return values;
}

void TfrmSalesReport::ViewRecord()
{
    if (!m_def.canView)
        return;
    if (!hasRows()) {
        ShowWarnBox(m_def.emptyViewMessage);
        return;
    }
    const int row = currentRow();
    if (row < 0)
        return;
    // A row with a blank BillCode opens nothing.
    const QString code = mainDataSet()->value(row, QStringLiteral("BillCode")).toString().trimmed();
    if (code.isEmpty())
        return;
    openBill(code);
}

void TfrmSalesReport::openBill(const QString &billCode)
{
    // The detail reports open their own kind; the statement goes by the code's prefix.
    enum class Window { None, Shipment, Return } window = Window::None;
    // The statement report picks the window by the code's first two letters, ignoring case:
    // "no123" opens a shipment, "TH05" a return, and any other prefix opens nothing.
    if (m_id == ReportId::SXCHDetail) {
        window = Window::Shipment;
    } else if (m_id == ReportId::SXTHDetail) {
        window = Window::Return;
    } else if (m_id == ReportId::YsGetCount) {
        const QString prefix = billCode.left(2).toUpper();
        if (prefix == QLatin1String("NO"))
            window = Window::Shipment;
        else if (prefix == QLatin1String("TH"))
            window = Window::Return;
    }
    // A SalesError or any other std::exception while opening is shown with the OpenFailed prefix.
    try {
        if (window == Window::Shipment) {
            TfrmSXCHBill bill(this);
            bill.ViewRecord(billCode);
        } else if (window == Window::Return) {
            TfrmSHTHBill bill(this);
            bill.ViewRecord(billCode);
        }
    } catch (const SalesError &e) {
        ShowErrorBox(OpenFailed + e.message());
    } catch (const std::exception &e) {
        ShowErrorBox(OpenFailed + QString::fromLocal8Bit(e.what()));
    }
}

void TfrmSalesReport::PrintRecord()
{
    if (!hasRows()) {
        ShowWarnBox(NothingToPrint);
        return;
    }
    const QVariantMap current = currentRowValues();
    // The bill reports print only from a row that names its bill.
    const SqlListModel *model = mainDataSet();
    // Only when the result has a BillCode column: with no current row or a blank code, printing
    // does nothing.
    if (model->columnOf(QStringLiteral("BillCode")) >= 0
        && current.value(QStringLiteral("BillCode")).toString().trimmed().isEmpty())
        return;
    ReportData data;
    try {
        // The wait indication lasts only while the data is read, ending before the dialog opens.
        WaitIndication wait;
        // The model's own query is passed, so the print covers the same result as the grid,
        // together with the current row's values.
        data = SalesReports::printData(m_id, Session::db(), model->query(), current, Session::ctx());
    } catch (const SalesError &e) {
        ShowErrorBox(ReportMessages::readFailed(e.message()));
        return;
    }
    TfrmReport dialog(this);
    dialog.ShowReport(m_def.printKind, data);
}

// --- the chart ------------------------------------------------------------------------------------

void TfrmSalesReport::buildChart()
{
    const std::optional<ReportChart::Setup> setup = chartSetup(m_id);
    if (!setup)
        return;
    // The chart goes under the grid in the splitter at index 1, sharing space 3 to 2, starting at
    // 360 and 260.
    m_chart = new ReportChart(mainDataSet(), *setup, gridArea());
    m_chart->setMinimumHeight(180);
    gridArea()->addWidget(m_chart);
    gridArea()->setStretchFactor(0, 3);
    gridArea()->setStretchFactor(1, 2);
    gridArea()->setSizes({360, 260});

    btnChart = addToolButton("btnChart", QStringLiteral("图表"), QStringLiteral("显示或隐藏图表"),
                             QStyle::SP_FileDialogDetailedView);
    btnChart->setCheckable(true);
    btnSaveChart = addToolButton("btnSaveChart", QStringLiteral("存图"), QStringLiteral("把图表保存为PNG图片"),
                                 QStyle::SP_DriveFDIcon);
    // Save is enabled only while the chart is shown.
    const bool shown = readChartShown();
    m_chart->setVisible(shown);
    btnChart->setChecked(shown);
    btnSaveChart->setEnabled(shown);
    connect(btnChart, &QToolButton::clicked, this, [this](bool checked) { setChartShown(checked); });
    connect(btnSaveChart, &QToolButton::clicked, this, [this] { saveChart(); });

    // The keyboard reaches both through the grid's menu.
    QMenu *menu = popupMenu();
    QAction *toggle = menu->addAction(QStringLiteral("显示/隐藏图表"));
    toggle->setObjectName(QStringLiteral("mmChart"));
    // The action is also added to the window, so Ctrl+G works anywhere in it, not only while the
    // menu is open.
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    toggle->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(toggle);
    connect(toggle, &QAction::triggered, this, [this] { setChartShown(!isChartShown()); });
    QAction *save = menu->addAction(QStringLiteral("保存图表"));
    save->setObjectName(QStringLiteral("mmSaveChart"));
    // Saving from the menu does nothing while the chart is hidden.
    connect(save, &QAction::triggered, this, [this] {
        if (isChartShown())
            saveChart();
    });
}

bool TfrmSalesReport::readChartShown() const
{
    IniFile ini(gridLayoutPath(Session::ctx().AppPath, formName()));
    // No loadable file means the chart starts shown.
    if (!ini.load())
        return true;
    return ini.readBool(ChartSection, ChartVisibleKey, true);
}

bool TfrmSalesReport::isChartShown() const
{
    // isHidden reports the chart's own hidden state even before the window itself is shown, when
    // isVisible would still be false.
    return m_chart && !m_chart->isHidden();
}

void TfrmSalesReport::setChartShown(bool shown)
{
    if (!m_chart)
        return;
    m_chart->setVisible(shown);
    btnChart->setChecked(shown);
    btnSaveChart->setEnabled(shown);
    // Remembered beside the column layout; a file that cannot be written only loses the choice.
    IniFile ini(gridLayoutPath(Session::ctx().AppPath, formName()));
    // The folder is created before saving, so the first save of a new layout path can succeed.
    if (ini.load()) {
        ini.writeBool(ChartSection, ChartVisibleKey, shown);
        QDir().mkpath(QFileInfo(ini.path()).absolutePath());
        ini.save();
    }
}

bool TfrmSalesReport::saveChart()
{
    if (!m_chart || !isChartShown())
        return false;
    QString name = m_chooseChartFile ? m_chooseChartFile(this, QStringLiteral("保存图表"),
                                                         QStringLiteral("PNG图片 (*.png)"))
                                     : QString();
    name = name.trimmed();
    // A cancelled dialog, an empty chooser or a name of only spaces saves nothing.
    if (name.isEmpty())
        return false;
    // "sales" becomes "sales.png"; "A.PNG" keeps its name.
    if (!name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        name += QLatin1String(".png");
    // Checked after the suffix is added, so "sales" is refused when "sales.png" exists, since the
    // dialog never asked about overwriting.
    if (QFileInfo::exists(name)) {
        ShowWarnBox(QStringLiteral("文件已经存在，请输入其它的文件名。"));
        return false;
    }
    QString why;
    if (!m_chart->savePng(name, &why)) {
        // The reason from savePng follows the fixed message.
        ShowErrorBox(QStringLiteral("保存图表失败。") + why);
        return false;
    }
    return true;
}
