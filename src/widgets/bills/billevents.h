#pragma once

#include <QObject>
#include <QStringList>

/**
 * Changes to stored bills that windows other than the one making them must
 * show: the lists open in other tabs read the rows concerned again. One
 * object for the program; it lives as long as the application.
 */
class BillEvents : public QObject
{
    Q_OBJECT
public:
    static BillEvents &instance();

    /**
     * The receipt `receiptCode` was approved or unapproved: what was received
     * on its shipment and return bills, and whether they are settled, changed.
     * Tells the bills it pays; a receipt that cannot be read tells none.
     */
    static void receiptApplied(const QString &receiptCode);

Q_SIGNALS:
    /** Received money and the settled state of these bills changed. */
    void billsSettled(const QStringList &billCodes);

private:
    BillEvents() = default;
};
