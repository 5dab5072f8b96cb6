#pragma once

#include <QList>
#include <QString>
#include <optional>

/** The print kinds: each chooses a template and the data sets bound to it. */
enum TBillType {
    btSXCH,
    btNotGet,
    btSXDetail,
    btDayReport,
    btMonthReport,
    btYearReport,
    btYsSum,
    btYfSum,
    btKhSum,
    btEmpSum,
    btSpSum,
    btSXTH,
    btSTDetail,
    btSXSK,
};

namespace PrintKinds {

/** Every kind, in order of value. */
const QList<TBillType> &all();
/** "btSXCH"... */
QString name(TBillType kind);
/** By name (any case) or by value ("0".."13"). */
std::optional<TBillType> fromName(const QString &text);
/** The fixed template of the report output dialog: "销售出货", "退货单"... (no suffix). */
QString templateName(TBillType kind);
/** What is printed, for titles: "销售出库单", "每日销售统计报表"... */
QString caption(TBillType kind);
/** True for the three bills, whose data is read by bill code. */
bool isBill(TBillType kind);

}
