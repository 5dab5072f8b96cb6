#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;
class SqlListModel;

/**
 * A bar chart of a report's result, drawn from the rows of the grid's own
 * model in the grid's order: it runs no query of its own. The labels are the
 * texts of one column, the bars the values of one or more columns (found by
 * their titles). It follows every new result and every re-sort of the grid.
 *
 * With `wholeResult` the chart takes every row up to `maxBars`, reading the
 * grid's further pages as scrolling to the end would; otherwise the first
 * `maxBars` rows (a summary ordered by amount shows its leaders).
 */
class ReportChart : public QWidget
{
    Q_OBJECT
public:
    struct Setup
    {
        QString title;
        QString labelTitle;       ///< column whose text labels a bar group
        QStringList valueTitles;  ///< one bar set per column
        int maxBars = 20;
        bool wholeResult = false;
    };

    ReportChart(SqlListModel *model, const Setup &setup, QWidget *parent = nullptr);

    /** Reads the model's rows again (also done on its own after every change of the result). */
    void rebuild();

    /** The labels and, per value column, the values drawn; for checks. */
    const QStringList &categories() const { return m_categories; }
    const QList<QList<double>> &values() const { return m_values; }
    /** True when the result had more rows than the chart draws. */
    bool truncated() const { return m_truncated; }

    QChart *chart() const { return m_chart; }
    QChartView *chartView() const { return m_view; }

    /** Writes the chart as shown to a PNG file; false with `error` when it cannot. */
    bool savePng(const QString &path, QString *error = nullptr) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    int columnByTitle(const QString &title) const;

    QPointer<SqlListModel> m_model;
    Setup m_setup;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    QStringList m_categories;
    QList<QList<double>> m_values;
    bool m_truncated = false;
    bool m_pending = false;
    bool m_stale = true;
};
