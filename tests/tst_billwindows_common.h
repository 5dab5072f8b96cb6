#pragma once

// What the bill window tests share: driving modal windows, the grid as a
// user types into it, and a fake of the print entry points.

#include "bills/pickers/pickerdialog.h"
#include "bills/pickers/pickergrid.h"
#include "bills/windows/billgrid.h"
#include "data/sqllistmodel.h"
#include "reports/billreport.h"
#include "reports/printentry.h"
#include "reports/reportoutput.h"
#include "modaldriver.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace BillWindowTest {

/** What the print entry points were asked to print ("SXCH:code" ...); filled by the fake below. */
inline QStringList &printed()
{
    static QStringList list;
    return list;
}


/**
 * Opens a bill window through `open` (AddRecord, EditRecord or ViewRecord)
 * and runs `body` inside its modal loop, then closes it. False when the
 * window never showed.
 */
template<class W>
bool withWindow(W &window, const std::function<void()> &open, const std::function<void()> &body)
{
    bool ran = false;
    QTimer::singleShot(0, &window, [&] {
        ran = true;
        body();
        // Closed by the test, not the user: no question about unsaved input.
        if (window.isVisible())
            static_cast<QDialog &>(window).done(QDialog::Rejected);
    });
    open();
    return ran;
}

template<class T>
T *child(QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

inline void click(QWidget *window, const QString &name)
{
    QAbstractButton *b = child<QAbstractButton>(window, name);
    QVERIFY2(b->isEnabled(), qPrintable(name + QStringLiteral(" is disabled")));
    b->click();
}

inline void trigger(QWidget *window, const QString &name)
{
    QAction *a = child<QAction>(window, name);
    QVERIFY2(a->isEnabled(), qPrintable(name + QStringLiteral(" is disabled")));
    a->trigger();
}

inline QString text(QWidget *window, const QString &name)
{
    return child<QLineEdit>(window, name)->text();
}

/** What the user's typing leaves in a cell (the in-place editor hands each keystroke to the grid). */
inline void type(BillGrid *grid, int row, int column, const QString &value)
{
    QAbstractItemModel *m = grid->model();
    m->setData(m->index(row, column), value, Qt::EditRole);
}

inline void select(BillGrid *grid, int row, int column)
{
    grid->setCurrentIndex(grid->model()->index(row, column));
}

/**
 * While it lives, closes every modal window that comes up over the one active
 * when it was made, and keeps their class names in the order they came.
 */
class ModalLog
{
public:
    ModalLog()
        : m_base(QApplication::activeModalWidget())
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_base)
                return;
            if (modal != m_last) {
                m_last = modal;
                m_seen << QString::fromLatin1(modal->metaObject()->className());
            }
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->done(QDialog::Rejected);
            else
                modal->close();
        });
        m_timer.start(10);
    }
    ModalLog(const ModalLog &) = delete;
    ModalLog &operator=(const ModalLog &) = delete;

    const QStringList &seen() const { return m_seen; }

private:
    QTimer m_timer;
    QPointer<QWidget> m_base;
    QPointer<QWidget> m_last;
    QStringList m_seen;
};

/** The print dialog a command opened: its class, print kind ("btSXTH"; empty for the delivery notes) and bill. */
struct ShownPrint
{
    QString dialog;
    QString kind;
    QString billCode;
};

/**
 * Runs `press` with the real print dialogs in place of the recording seam and
 * tells which dialog came up for which bill; an empty dialog when none did.
 */
inline ShownPrint printThroughDialogs(const std::function<void()> &press)
{
    ShownPrint shown;
    PrintEntry::Seam recording = PrintEntry::installSeam({});
    {
        ModalDriver<QDialog> driver([&shown](QDialog *d) {
            if (auto *notes = qobject_cast<TfrmBillReport *>(d)) {
                shown = {QStringLiteral("TfrmBillReport"), QString(), notes->billCode()};
            } else if (auto *output = qobject_cast<TfrmReport *>(d)) {
                shown = {QStringLiteral("TfrmReport"), PrintKinds::name(output->kind()),
                         output->data().master.value(QStringLiteral("BillCode")).toString().trimmed()};
            } else {
                shown.dialog = QString::fromLatin1(d->metaObject()->className());
            }
        });
        press();
    }
    PrintEntry::installSeam(std::move(recording));
    return shown;
}

/** The picker's row for `key` made current and taken with "选中". */
inline void choose(PickerDialog *picker, const QString &key)
{
    const int row = picker->model()->findRow(key);
    QVERIFY2(row >= 0, qPrintable(key));
    picker->grid()->setCurrentIndex(picker->model()->index(row, 0));
    click(picker, QStringLiteral("btnSelect"));
}

/** Scans a bar code into the window's barcode field. */
inline void scan(QWidget *window, const QString &barcode)
{
    auto *sn = child<QLineEdit>(window, QStringLiteral("edtSn"));
    sn->setText(barcode);
    QTest::keyClick(sn, Qt::Key_Return);
}

}

// Printing is recorded instead of previewed.
inline const bool printSeamInstalled = [] {
    PrintEntry::installSeam([](const QString &kind, const QString &billCode) {
        BillWindowTest::printed() << kind + u':' + billCode;
        return true;
    });
    return true;
}();
