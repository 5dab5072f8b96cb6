/*
 * Borderless, always-on-top notice reading that data is being loaded from the database. showBanner
 * makes one on the heap, centres it on the primary screen's free area and pumps events so it
 * paints before the caller's slow step blocks the event loop. The caller closes it afterwards, and
 * WA_DeleteOnClose then frees it.
 */
#include "busybanner.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TfrmProcess::TfrmProcess(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmProcess"));
    setWindowTitle(QStringLiteral("下载数据"));
    // A notice only: the keyboard stays where the user was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Fixed at 423 by 40 so the one-line message fits without a layout pass.
    setFixedSize(423, 40);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 202));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    auto *label = new QLabel(QStringLiteral("正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！ "), this);
    label->setObjectName(QStringLiteral("lblInfo"));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette lp = label->palette();
    lp.setColor(QPalette::Window, QColor(255, 255, 181));
    label->setPalette(lp);
    layout->addWidget(label);
}

TfrmProcess *TfrmProcess::showBanner()
{
    // No parent: a top-level tool window, freed only by closing it.
    auto *banner = new TfrmProcess;
    banner->setAttribute(Qt::WA_DeleteOnClose);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // Centred on the available geometry: a 1920 by 1040 area has centre (959, 519), so the 423
        // by 40 banner's corner lands at (748, 499).
        banner->move(r.center() - QPoint(banner->width() / 2, banner->height() / 2));
    }
    // The first pass lets pending work finish; the second, after show, lets the banner paint.
    QApplication::processEvents();
    banner->show();
    QApplication::processEvents();
    return banner;
}
