#pragma once

// Small pieces the list-window tests share.

#include "app/money.h"
#include "data/database.h"
#include "data/sqllistmodel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QListWidget>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace ListTest {

/** Runs `drive` on the next modal dialog of type T as soon as its loop runs; anything else is closed. */
template<class T>
void whenModal(std::function<void(T *)> drive)
{
    QTimer::singleShot(0, [drive] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<T *>(modal)) {
            drive(dialog);
            return;
        }
        if (modal)
            modal->close();
    });
}

/** A click on the item with this text, as the user makes it. */
inline void clickItem(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(text));
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

/** Drops the field box down (which refills it), picks the caption and closes it again. */
inline void chooseField(QComboBox *combo, const QString &caption)
{
    combo->showPopup();
    const int index = combo->findText(caption);
    QVERIFY2(index >= 0, qPrintable(caption));
    combo->setCurrentIndex(index);
    combo->hidePopup();
}

inline void click(QWidget *window, const QString &name)
{
    auto *button = window->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    button->click();
}

/** The field's values on the rows read so far. */
inline QStringList loadedValues(const SqlListModel *model, const QString &field)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->value(r, field).toString();
    return out;
}

/** Every value of the field in the list's order, reading the remaining pages. */
inline QStringList allValues(SqlListModel *model, const QString &field)
{
    while (model->canFetchMore())
        model->fetchMore();
    return loadedValues(model, field);
}

inline void insertCustomer(const Database &db, const QString &code, const QString &name,
                           const QString &state = QStringLiteral("启用"), Money ys = {})
{
    db.run(QStringLiteral("INSERT INTO ZlCustom (CusCode, CusName, CusMan, CusPhone, CusState, CusType, YsMoney, YfMoney) "
                          "VALUES (:c, :n, :m, :p, :s, :t, :ys, 0)"),
           {{QStringLiteral("c"), code},
            {QStringLiteral("n"), name},
            {QStringLiteral("m"), QStringLiteral("联系人") + code},
            {QStringLiteral("p"), QStringLiteral("电话") + code},
            {QStringLiteral("s"), state},
            {QStringLiteral("t"), QStringLiteral("我的客户")},
            {QStringLiteral("ys"), ys.toDb()}});
}

/** A shipment or return bill header, optionally with one line. */
inline void insertBill(const Database &db, const QString &code, const QDate &day, const QString &unitCode,
                       const QString &unit, const QString &man, bool approved, Money amount,
                       const QString &spCode = {})
{
    db.run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, SXMan, UnitCode, TheUnit, BillMoney, YsMoney, IsSH) "
                          "VALUES (:c, 1, :d, :man, :uc, :u, :m, :m2, :sh)"),
           {{QStringLiteral("c"), code},
            {QStringLiteral("d"), db.dialect().dateValue(day)},
            {QStringLiteral("man"), man},
            {QStringLiteral("uc"), unitCode},
            {QStringLiteral("u"), unit},
            {QStringLiteral("m"), amount.toDb()},
            {QStringLiteral("m2"), amount.toDb()},
            {QStringLiteral("sh"), approved}});
    if (!spCode.isEmpty())
        db.run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, SpMoney) "
                              "VALUES (:c, 1, :sp, :sp2, 10000, 10000, 10000)"),
               {{QStringLiteral("c"), code}, {QStringLiteral("sp"), spCode}, {QStringLiteral("sp2"), spCode}});
}

}
