/*
 * Builds the left condition page of a query report and lets subclasses add rows to its two-column
 * grid in three zones around the fixed rows. The grid rows run: top rows, the two date rows,
 * condition rows, the button row, bottom rows; the three counters hold each zone's size so every
 * insert can work out its row. FirstLoad runs the subclass's FormOpen and turns its exceptions
 * into an error box.
 */
#include "basequeryleftmanager.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "data/sqllistmodel.h"
#include "masterdata/listframe/listgrid.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmBaseQueryLeftManager::TfrmBaseQueryLeftManager(QWidget *parent)
    : TfrmBaseQueryManager(parent)
{
    pgLeft = new QTabWidget(Panel1);
    pgLeft->setObjectName(QStringLiteral("pgLeft"));
    tsLeft = new QWidget(pgLeft);
    tsLeft->setObjectName(QStringLiteral("tsLeft"));
    pgLeft->addTab(tsLeft, QStringLiteral("查询信息"));

    Label1 = new QLabel(QStringLiteral("开始日期 "), tsLeft);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("结束日期 "), tsLeft);
    Label2->setObjectName(QStringLiteral("Label2"));
    const auto dateEdit = [this](const char *name) {
        auto *edit = new QDateEdit(tsLeft);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Both ends of the range start at today.
        edit->setDate(QDate::currentDate());
        return edit;
    };
    dDate1 = dateEdit("dDate1");
    dDate2 = dateEdit("dDate2");
    Label1->setBuddy(dDate1);
    Label2->setBuddy(dDate2);
    btnCount = new QPushButton(QStringLiteral("生成报表"), tsLeft);
    btnCount->setObjectName(QStringLiteral("btnCount"));
    btnCount->setAutoDefault(false);

    // Fixed rows: 0 and 1 hold the dates, 2 the button across both columns; the insert helpers
    // keep this order as rows are added.
    m_page = new QGridLayout;
    m_page->setColumnStretch(1, 1);
    m_page->setVerticalSpacing(8);
    m_page->addWidget(Label1, 0, 0);
    m_page->addWidget(dDate1, 0, 1);
    m_page->addWidget(Label2, 1, 0);
    m_page->addWidget(dDate2, 1, 1);
    m_page->addWidget(btnCount, 2, 0, 1, 2);
    auto *page = new QVBoxLayout(tsLeft);
    page->addLayout(m_page);
    page->addStretch(1);

    // The grid's splitter moves to the right of the panel.
    panelLayout()->removeWidget(gridArea());
    // Splitter1 takes the grid area's place in Panel1's layout; the page starts at 269 pixels and
    // the grid at 700, and extra width goes to the grid through its stretch factor.
    Splitter1 = new QSplitter(Qt::Horizontal, Panel1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(pgLeft);
    Splitter1->addWidget(gridArea());
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({269, 700});
    panelLayout()->addWidget(Splitter1);

    mainDataSet()->highlightUnapproved(QStringLiteral("IsSH"));
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });
}

void TfrmBaseQueryLeftManager::insertRow(int at, QWidget *caption, QWidget *control)
{
    // QGridLayout cannot insert: the rows from `at` on move down one.
    const int rows = m_topRows + 2 + m_conditionRows + 1 + m_bottomRows;
    for (int r = rows - 1; r >= at; --r) {
        for (int c = 0; c < 2; ++c) {
            QLayoutItem *item = m_page->itemAtPosition(r, c);
            if (!item)
                continue;
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            m_page->getItemPosition(m_page->indexOf(item), &row, &column, &rowSpan, &columnSpan);
            // A spanning item is found at every cell it covers; only its origin cell moves it, so
            // it moves once and keeps its span.
            if (row != r || column != c)
                continue;
            m_page->removeItem(item);
            m_page->addItem(item, r + 1, c, rowSpan, columnSpan);
        }
    }
    // A single widget fills both columns.
    if (caption && control) {
        m_page->addWidget(caption, at, 0);
        m_page->addWidget(control, at, 1);
    } else {
        m_page->addWidget(caption ? caption : control, at, 0, 1, 2);
    }
}

void TfrmBaseQueryLeftManager::addTopRow(QWidget *caption, QWidget *control)
{
    insertRow(m_topRows, caption, control);
    ++m_topRows;
}

void TfrmBaseQueryLeftManager::addConditionRow(QWidget *caption, QWidget *control)
{
    insertRow(m_topRows + 2 + m_conditionRows, caption, control);
    ++m_conditionRows;
}

void TfrmBaseQueryLeftManager::addBottomWidget(QWidget *widget)
{
    // Appends after the last row, so the loop in insertRow moves nothing.
    insertRow(m_topRows + 2 + m_conditionRows + 1 + m_bottomRows, widget, nullptr);
    ++m_bottomRows;
}

void TfrmBaseQueryLeftManager::FirstLoad()
{
    // SalesError messages are shown as they are, other std::exception texts are converted from the
    // local 8-bit encoding, and anything else propagates.
    try {
        FormOpen();
    } catch (const SalesError &e) {
        ShowErrorBox(InitFailed + e.message());
    } catch (const std::exception &e) {
        ShowErrorBox(InitFailed + QString::fromLocal8Bit(e.what()));
    }
}
