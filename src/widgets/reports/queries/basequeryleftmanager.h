#pragma once

#include "basequerymanager.h"

class QDateEdit;
class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;

/**
 * TfrmBaseQueryLeftManager: a report with its conditions on the left, on the
 * page "查询信息" of `pgLeft`: the date range `dDate1` … `dDate2` and
 * "生成报表" (`btnCount`), which runs RefreshRecord. Rows whose `IsSH` is
 * false are drawn red.
 *
 * The page is a grid of two columns (caption, control): a report adds rows
 * above the date range (addTopRow), between the range and the button
 * (addConditionRow) and below the button (addBottomWidget).
 *
 * Opening: when the window is first shown, FormOpen() sets the opening
 * conditions and generates once; anything it throws shows "初始化失败。" and
 * the window stays open. The saved column layout follows.
 */
class TfrmBaseQueryLeftManager : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmBaseQueryLeftManager(QWidget *parent = nullptr);

    static inline const QString InitFailed = QStringLiteral("初始化失败。");

protected:
    void FirstLoad() override;
    /** Sets the opening conditions and generates; nothing here. May throw SalesError. */
    virtual void FormOpen() {}

    void addTopRow(QWidget *caption, QWidget *control);
    void addConditionRow(QWidget *caption, QWidget *control);
    void addBottomWidget(QWidget *widget);

    QTabWidget *pgLeft = nullptr;
    QWidget *tsLeft = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QDateEdit *dDate1 = nullptr;
    QDateEdit *dDate2 = nullptr;
    QPushButton *btnCount = nullptr;
    QSplitter *Splitter1 = nullptr;

private:
    void insertRow(int at, QWidget *caption, QWidget *control);

    QGridLayout *m_page = nullptr;
    int m_topRows = 0;       ///< rows above the date range
    int m_conditionRows = 0; ///< rows between the range and the button
    int m_bottomRows = 0;
};
