/*
 * Draws a report's result as bars in a QChart shown through a QChartView, reading the rows
 * straight from the grid's SqlListModel. Every model signal goes to scheduleRebuild, which marks
 * the chart stale and queues at most one deferred rebuild, and only while the widget is visible;
 * showEvent catches up on changes made while it was hidden. rebuild clears the series and axes,
 * finds the label and value columns by title, may read further pages, takes up to maxBars rows and
 * sets both axes from the values. savePng grabs the view as it is shown.
 */
#include "reportchart.h"

#include "app/money.h"
#include "data/sqllistmodel.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QPixmap>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ReportChart::ReportChart(SqlListModel *model, const Setup &setup, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_setup(setup)
{
    setObjectName(QStringLiteral("chtReport"));
    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_chart->setMargins(QMargins(4, 2, 4, 2));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setBackgroundRoundness(0);
    QFont small = font();
    // One point smaller than the widget's font but never below 7: 9 gives 8, and 7 stays 7.
    small.setPointSize(std::max(7, small.pointSize() - 1));
    m_chart->setTitleFont(small);
    m_chart->legend()->setFont(small);
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // The grid's model changes; the chart follows once the change has settled.
    connect(model, &QAbstractItemModel::modelReset, this, &ReportChart::scheduleRebuild);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ReportChart::scheduleRebuild);
    connect(model, &QAbstractItemModel::dataChanged, this, &ReportChart::scheduleRebuild);
    // With maxBars 20, a page that adds rows 20 to 39 starts at row 20 and leaves the chart as it
    // is.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first) {
        // Rows the grid read further matter only while the chart still wants rows.
        if (first < m_setup.maxBars)
            scheduleRebuild();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ReportChart::scheduleRebuild);
}

void ReportChart::scheduleRebuild()
{
    // Stale is set even while hidden or with a rebuild already queued, so the queued call or the
    // next showEvent still picks the change up, and a burst of signals costs one rebuild.
    m_stale = true;
    if (m_pending || !isVisible())
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        // Checked again because the widget may be hidden before the timer fires; the chart then
        // stays stale and showEvent rebuilds it.
        if (m_stale && isVisible())
            rebuild();
    });
}

void ReportChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        rebuild();
}

int ReportChart::columnByTitle(const QString &title) const
{
    // The first column whose title matches, ignoring case, wins; -1 when none does.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->listColumn(c).title.compare(title, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void ReportChart::rebuild()
{
    m_stale = false;
    m_categories.clear();
    m_values.clear();
    m_truncated = false;
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes())
        m_chart->removeAxis(axis);
    // With the model gone or no valid query, the chart stays empty and is no longer stale.
    if (!m_model || !m_model->query().isValid())
        return;

    const int label = columnByTitle(m_setup.labelTitle);
    QList<int> valueColumns;
    for (const QString &title : m_setup.valueTitles)
        valueColumns << columnByTitle(title);
    // A single missing column leaves the whole chart empty.
    if (label < 0 || valueColumns.contains(-1))
        return;

    if (m_setup.wholeResult) {
        // Further pages of the grid's own result, as scrolling to its end would read them.
        while (m_model->rowCount() <= m_setup.maxBars && m_model->canFetchMore()) {
            const int before = m_model->rowCount();
            m_model->fetchMore();
            if (m_model->rowCount() == before)
                break;
        }
    }
    const int rows = std::min(m_model->rowCount(), m_setup.maxBars);
    // With maxBars 400 and 401 rows loaded, 400 are drawn and truncated is true; it is also true
    // while whole-result pages remain unread.
    m_truncated = m_model->rowCount() > rows || (m_setup.wholeResult && m_model->canFetchMore());

    m_values.resize(valueColumns.size());
    double top = 0;
    for (int r = 0; r < rows; ++r) {
        m_categories << m_model->index(r, label).data(Qt::DisplayRole).toString();
        for (int i = 0; i < valueColumns.size(); ++i) {
            const QVariant v = m_model->index(r, valueColumns.at(i)).data(Qt::EditRole);
            const double d = v.canConvert<Money>() && v.userType() == qMetaTypeId<Money>() ? v.value<Money>().toDouble()
                                                                                            : v.toDouble();
            m_values[i] << d;
            // Top is the largest absolute value, so negative bars also widen the axis.
            top = std::max(top, std::abs(d));
        }
    }

    auto *series = new QBarSeries;
    for (int i = 0; i < valueColumns.size(); ++i) {
        auto *set = new QBarSet(m_setup.valueTitles.at(i));
        for (double d : std::as_const(m_values.at(i)))
            set->append(d);
        series->append(set);
    }
    m_chart->addSeries(series);

    auto *x = new QBarCategoryAxis;
    x->append(m_categories);
    QFont small = font();
    small.setPointSize(std::max(7, small.pointSize() - 1));
    x->setLabelsFont(small);
    // More than eight labels are turned upright so they do not overlap.
    if (m_categories.size() > 8)
        x->setLabelsAngle(-90);
    m_chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setLabelsFont(small);
    m_chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    double low = 0;
    for (const QList<double> &set : std::as_const(m_values))
        for (double d : set)
            low = std::min(low, d);
    // The axis runs from the lowest value (never above 0) to 5% over the top: a top of 1000 gives
    // 1050 before nice numbers; with all zeros it is 0 to 1.
    y->setRange(low, top > 0 ? top * 1.05 : 1);
    y->applyNiceNumbers();

    // The legend names the bars; the title only says when not every row is drawn.
    m_chart->setTitle(m_truncated ? m_setup.title + QStringLiteral("：前%1项").arg(rows) : QString());
}

bool ReportChart::savePng(const QString &path, QString *error) const
{
    // A null grab or a failed write both give the message that names the path.
    const QPixmap picture = m_view->grab();
    if (picture.isNull() || !picture.save(path, "PNG")) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1。").arg(path);
        return false;
    }
    return true;
}
