/*
 * Builds the home page from a fixed table in which each tab holds a grid of picture buttons. A
 * click hands the button's main-menu name to runMenuItem, which uses the lookups passed to the
 * constructor to check whether the command exists and may run, then triggers its action. Buttons
 * not flagged red get this page as event filter and turn bold and red under the mouse. A painted
 * banner and strip sit above the tabs, and the page ignores close requests and rejects.
 */
#include "homepage.h"

#include "app/vendor.h"
#include "mainwindow.h"
#include "messagebox.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// name becomes the objectName and caption the text; menu is the main-menu component name given to
// the lookups. icon is the base name of an SVG under :/shell/icons/, and red keeps the caption red
// with no hover change.
struct HomeButton
{
    const char *name;
    const char *caption;
    const char *menu;
    const char *icon;
    bool red;
};

struct HomePage
{
    const char *name;
    const char *caption;
    QList<HomeButton> buttons;
};

const QList<HomePage> &homePages()
{
    // Built once on first call. The order of pages gives the tab order, and the order of buttons
    // gives their place in the grid.
    static const QList<HomePage> pages = {
        {"tsBase", "基础档案",
         {{"Panel2", "客户资料", "mmCustom", "customer", false},
          {"Panel3", "职员资料", "mmEmp", "employee", false},
          {"Panel4", "计量单位", "mmDW", "unit", false},
          {"Panel5", "商品资料", "mmSpInfo", "product", false},
          {"SpeedButton1", "规格型号", "mmSpKg", "spec", false},
          {"SpeedButton2", "结算方式", "mmMoneyType", "settlement", false},
          {"SpeedButton3", "提货方式", "mmShType", "delivery", false},
          {"SpeedButton4", "货品分类", "mmCls", "category", false}}},
        {"tsSale", "销售管理",
         {{"Panel6", "销售出货单", "mmSXCH", "bill", true},
          {"Panel7", "销售退货单", "mmSXTH", "return", true},
          {"panel8", "销售收款单", "mmSXSK", "receipt", true},
          {"panel9", "每日销售统计", "mmDaySaleReport", "report-day", false},
          {"panel10", "出货单明细", "mmSXCHDetail", "detail", false},
          {"panel11", "应收款对账单", "mmYs", "statement", false},
          {"panel12", "应收款统计报表", "mmYSSum", "receivable", false},
          {"panel13", "按客户统计销售", "mmkhsum", "sum-customer", false},
          {"SpeedButton5", "退货单明细", "mmSXTHDetail", "detail-return", false},
          {"SpeedButton6", "每月销售统计", "mmMonthSaleReport", "report-month", false},
          {"SpeedButton7", "年终销售统计", "mmYearSaleReport", "report-year", false},
          {"SpeedButton14", "按商品统计销售", "mmspsum", "sum-product", false}}},
        {"tsSystem", "系统管理",
         {{"SpeedButton8", "系统设置", "mmSysSet", "settings", false},
          {"SpeedButton9", "修改密码", "mmModPas", "password", false},
          {"SpeedButton10", "操作员管理", "mmOperMan", "operators", false},
          {"SpeedButton11", "备份数据", "mmBackup", "backup", false},
          {"SpeedButton12", "恢复旧数据", "mmRest", "restore", false},
          {"SpeedButton13", "优化数据", "mmReBuildData", "optimize", false}}},
    };
    return pages;
}

// Dynamic property names set on each button; eventFilter reads RedProperty back.
const char *MenuProperty = "menuItem";
const char *RedProperty = "redCaption";
const QString SimSun = QStringLiteral("SimSun");
// Example: button index 9 goes to row 9 / 4 = 2, column 9 % 4 = 1, so the twelve sales buttons
// fill three rows.
constexpr int ButtonsPerRow = 4;

/** The banner across the top of the home page. */
class Banner : public QWidget
{
public:
    explicit Banner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("imgBanner"));
        setFixedHeight(99);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(0x1f, 0x6f, 0xb2));
        g.setColorAt(1, QColor(0x4a, 0xa3, 0xdf));
        p.fillRect(rect(), g);
        // A few pale bills drifting to the right.
        p.setPen(Qt::NoPen);
        // Five rounded rectangles, each 70 px further left and less transparent (alpha 18 up to
        // 42), alternating between y 14 and y 26.
        for (int i = 0; i < 5; ++i) {
            p.setBrush(QColor(255, 255, 255, 18 + i * 6));
            p.drawRoundedRect(QRectF(width() - 120 - i * 70, 14 + (i % 2) * 12, 52, 66), 4, 4);
        }
        QIcon(QStringLiteral(":/shell/icons/app.svg")).paint(&p, QRect(22, 17, 64, 64));
        QFont f = font();
        f.setPointSize(20);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(104, 14, width() - 110, 44), Qt::AlignLeft | Qt::AlignVCenter, Vendor::ProductTitle);
        f.setPointSize(11);
        f.setBold(false);
        p.setFont(f);
        p.setPen(QColor(230, 240, 250));
        p.drawText(QRect(106, 56, width() - 110, 28), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("销售出库 · 销售退货 · 销售收款 · 应收对账 · 销售统计"));
    }
};

/** The thin strip under the banner. */
class Strip : public QWidget
{
public:
    explicit Strip(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("imgStrip"));
        setFixedHeight(5);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(0xf0, 0xa0, 0x20));
        g.setColorAt(1, QColor(0xf7, 0xd0, 0x80));
        p.fillRect(rect(), g);
    }
};

// Example: family "A" over a base with families B and A gives A, then B.
QFont fontOf(const QString &family, int pointSize, const QFont &base)
{
    QFont f(base);
    // Keep the application's families behind it so Chinese glyphs always have a face.
    QStringList families{family};
    for (const QString &fallback : base.families())
        if (!families.contains(fallback))
            families << fallback;
    f.setFamilies(families);
    f.setPointSize(pointSize);
    return f;
}

}

TfrmUI::TfrmUI(MenuLookup menuItem, StateLookup commandState, QWidget *parent)
    : TfrmBase(parent)
    , m_menuItem(std::move(menuItem))
    , m_commandState(std::move(commandState))
{
    // Called here, in TfrmUI's own constructor, so the virtual call reaches TfrmUI::FormCreate.
    FormCreate();
}

QString TfrmUI::fontFamilyFor(const QStringList &installedFamilies)
{
    // The first of three candidate families found among the installed ones, matched without regard
    // to case; SimSun when none is found.
    for (const QString &f : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                             QStringLiteral("WenQuanYi Micro Hei")})
        if (installedFamilies.contains(f, Qt::CaseInsensitive))
            return f;
    return SimSun;
}

void TfrmUI::FormCreate()
{
    TfrmBase::FormCreate();
    initShellResources();
    setObjectName(QStringLiteral("frmUI"));
    setWindowTitle(QStringLiteral("软件首页"));

    const QString family = fontFamilyFor(QFontDatabase::families());
    const QFont baseFont = font();

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setFont(fontOf(family, 12, baseFont));
    m_pages->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: 267px; height: 30px; }"));

    for (const HomePage &def : homePages()) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(def.name));
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(24);
        grid->setVerticalSpacing(18);
        int i = 0;
        for (const HomeButton &b : def.buttons) {
            auto *button = new QToolButton(page);
            button->setObjectName(QLatin1String(b.name));
            button->setText(QString::fromUtf8(b.caption));
            button->setIcon(QIcon(QStringLiteral(":/shell/icons/%1.svg").arg(QLatin1String(b.icon))));
            button->setIconSize(QSize(56, 56));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setAutoRaise(true);
            button->setFixedSize(150, 110);
            button->setCursor(Qt::PointingHandCursor);
            button->setFont(fontOf(family, 11, baseFont));
            button->setProperty(MenuProperty, QLatin1String(b.menu));
            button->setProperty(RedProperty, b.red);
            QPalette pal = button->palette();
            pal.setColor(QPalette::ButtonText, b.red ? Qt::red : Qt::black);
            button->setPalette(pal);
            // Red buttons get no filter, so their caption colour never changes on hover.
            if (!b.red)
                button->installEventFilter(this);
            const QString menu = QLatin1String(b.menu);
            // Each click resolves the action through the lookup again, so the state at click time
            // decides.
            connect(button, &QToolButton::clicked, this, [this, menu] { runMenuItem(menu); });
            grid->addWidget(button, i / ButtonsPerRow, i % ButtonsPerRow);
            ++i;
        }
        // The stretches on either side centre the grid across the page, and the final stretch
        // keeps it at the top, 20 px below the tabs.
        auto *outer = new QVBoxLayout(page);
        outer->addSpacing(20);
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addLayout(grid);
        row->addStretch();
        outer->addLayout(row);
        outer->addStretch();
        m_pages->addTab(page, QString::fromUtf8(def.caption));
    }
    // The page opens on the second tab.
    m_pages->setCurrentIndex(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new Banner(this));
    layout->addWidget(new Strip(this));
    // Stretch 1 gives the tabs all the height left after the 99 px banner and the 5 px strip.
    layout->addWidget(m_pages, 1);
}

void TfrmUI::runMenuItem(const QString &menuName)
{
    // When no item is found or no lookup exists, the state stays NotProvided, so trigger is
    // reached only with an item.
    QAction *item = m_menuItem ? m_menuItem(menuName) : nullptr;
    CommandState state = CommandState::NotProvided;
    // A state lookup, when given, decides; without one, an enabled item counts as Available and a
    // disabled one as Denied.
    if (item && m_commandState)
        state = m_commandState(menuName);
    else if (item)
        state = item->isEnabled() ? CommandState::Available : CommandState::Denied;
    switch (state) {
    case CommandState::Denied:
        ShowInfoBox(NoRightMessage);
        return;
    case CommandState::NotProvided:
        ShowInfoBox(TfrmMain::NotProvidedMessage);
        return;
    case CommandState::Available:
        break;
    }
    item->trigger();
}

void TfrmUI::setHover(QToolButton *button, bool hovered)
{
    // Bold and red while the mouse is over the button, then plain and black, the colour it was
    // built with, when the mouse leaves.
    QFont f = button->font();
    f.setBold(hovered);
    button->setFont(f);
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, hovered ? Qt::red : Qt::black);
    button->setPalette(pal);
}

bool TfrmUI::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        auto *button = qobject_cast<QToolButton *>(watched);
        if (button && !button->property(RedProperty).toBool())
            setHover(button, event->type() == QEvent::Enter);
    }
    // Passing the event on keeps TfrmBase's Enter rule for key presses on these buttons.
    return TfrmBase::eventFilter(watched, event);
}

void TfrmUI::closeEvent(QCloseEvent *event)
{
    // The home page stays for the whole run; closing all pages leaves it.
    event->ignore();
}

// Left empty, so Escape and any other reject leave the page shown.
void TfrmUI::reject()
{
}
