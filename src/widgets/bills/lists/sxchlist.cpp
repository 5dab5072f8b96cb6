/*
 * Implements the shipment list: a `TfrmBillList` of kind `Shipment` with two extra radio buttons
 * for invoiced and not-invoiced bills. Each search turns the state of those buttons into the
 * invoice filter. The list opens `TfrmSXCHBill` windows and prints through `PrintEntry`. The five
 * option buttons are placed by hand inside `RadioGroup1`, and are placed again whenever the group
 * moves or resizes.
 */
#include "sxchlist.h"

#include "bills/windows/sxchbill.h"
#include "masterdata/listframe/listgrid.h"
#include "reports/printentry.h"

#include <QEvent>
#include <algorithm>
#include <QGroupBox>
#include <QRadioButton>

TfrmSXCH::TfrmSXCH(QWidget *parent)
    : TfrmBillList(BillKind::Shipment, QStringLiteral("dsQrySXCH1"), QStringLiteral("dsQrySXCH2"), parent)
{
    setObjectName(QStringLiteral("frmSXCH"));
    setWindowTitle(QStringLiteral("销售出库单据管理"));
    setRightsKey(QStringLiteral("mmSXCH"));
    setFooterShown(false);
    // This colour applies to the line grid, not to the header grid.
    DBGridEh1->setOddRowColor(QColor(249, 249, 249));

    // On the page like the approval buttons, so that all five are one exclusive group.
    btnIsFp = new QRadioButton(QStringLiteral("查看已开票单据"), stLeft);
    btnIsFp->setObjectName(QStringLiteral("btnIsFp"));
    btnIsNoFp = new QRadioButton(QStringLiteral("查看未开票单据"), stLeft);
    btnIsNoFp->setObjectName(QStringLiteral("btnIsNoFp"));
    // The fixed height of 160 gives room for the five rows laid out by `placeOptionButtons`.
    RadioGroup1->setFixedHeight(160);
    // The buttons are placed once here; the event filter repeats the placement when the frame
    // moves or resizes.
    placeOptionButtons();

    // The invoice filter is read from the buttons by every search; the rest of the state stays.
    connect(btnIsFp, &QRadioButton::clicked, this, &TfrmSXCH::SearchCurrent);
    // `clicked` fires only on a user click, so checking a button from code does not start a
    // search.
    connect(btnIsNoFp, &QRadioButton::clicked, this, &TfrmSXCH::SearchCurrent);
}

BillLists::InvoiceFilter TfrmSXCH::invoiceFilter() const
{
    if (btnIsFp->isChecked())
        return BillLists::InvoiceFilter::Invoiced;
    if (btnIsNoFp->isChecked())
        return BillLists::InvoiceFilter::NotInvoiced;
    // When neither invoice button is checked, all bills are shown.
    return BillLists::InvoiceFilter::All;
}

void TfrmSXCH::openBillWindow(BillMode mode, const QString &billCode)
{
    runBillWindow<TfrmSXCHBill>(mode, billCode);
}

void TfrmSXCH::printBill(const QString &billCode)
{
    PrintEntry::printShipmentBill(billCode, this);
}

void TfrmSXCH::placeOptionButtons()
{
    const QRect frame = RadioGroup1->geometry();
    // The buttons start below the group's title: one font line plus 6 pixels.
    const int top = frame.top() + RadioGroup1->fontMetrics().height() + 6;
    const QList<QRadioButton *> buttons{btnShed, btnNotSh, btnAll, btnIsFp, btnIsNoFp};
    // For example, a 160-pixel frame with a 14-pixel font gives a title offset of 20 and rows of
    // (160 − 20 − 4) / 5 = 27 pixels; rows are never shorter than 22.
    const int rowHeight = std::max(22, (frame.height() - (top - frame.top()) - 4) / int(buttons.size()));
    int y = top;
    for (QRadioButton *radio : buttons) {
        // Each button is inset 12 pixels from the frame's left edge and is 20 pixels narrower than
        // the frame, clamped at zero width.
        radio->setGeometry(frame.left() + 12, y, std::max(0, frame.width() - 20), rowHeight);
        // The buttons are siblings of the group box, so raising them keeps the frame from covering
        // them.
        radio->raise();
        y += rowHeight;
    }
}

bool TfrmSXCH::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter runs first and its result is returned unchanged; the buttons are placed
    // afterwards, only while `btnIsNoFp` exists.
    const bool handled = TfrmBillList::eventFilter(watched, event);
    // The frame holds five buttons here, not three.
    if (watched == RadioGroup1 && btnIsNoFp && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeOptionButtons();
    return handled;
}
