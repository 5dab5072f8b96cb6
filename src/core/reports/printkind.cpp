/*
 * Maps each print kind to its code name, fixed template name and printed caption through one
 * constant table indexed directly by enum value. A compile-time check keeps that indexing valid.
 * all() and fromName() walk the table; the other lookups index it.
 */
#include "printkind.h"

#include <iterator>

namespace PrintKinds {

namespace {

struct Info
{
    TBillType kind;
    const char *name;
    const char16_t *templateName;
    const char16_t *caption;
};

// Entries must stay in enum value order, because info() indexes the table by value.
constexpr Info kKinds[] = {
    {btSXCH, "btSXCH", u"销售出货", u"销售出库单"},
    {btNotGet, "btNotGet", u"应收账款对单", u"应收客户账款对账单"},
    {btSXDetail, "btSXDetail", u"销售出货明细", u"销售单明细报表"},
    {btDayReport, "btDayReport", u"日销售报表", u"每日销售统计报表"},
    {btMonthReport, "btMonthReport", u"月度销售报表", u"每月销售统计报表"},
    {btYearReport, "btYearReport", u"年终销售报表", u"年终销售统计报表"},
    {btYsSum, "btYsSum", u"应收总帐", u"应收客户账款总帐"},
    {btYfSum, "btYfSum", u"应付总帐", u"应付账款总帐"},
    {btKhSum, "btKhSum", u"客户统计", u"按客户统计报表"},
    {btEmpSum, "btEmpSum", u"经手人统计", u"按经手人统计报表"},
    {btSpSum, "btSpSum", u"货品统计", u"按货品统计报表"},
    {btSXTH, "btSXTH", u"退货单", u"销售退货单"},
    {btSTDetail, "btSTDetail", u"销售退货明细", u"退货明细报表"},
    {btSXSK, "btSXSK", u"收款单", u"销售收款单"},
};

constexpr bool inValueOrder()
{
    for (int i = 0; i < int(std::size(kKinds)); ++i)
        if (int(kKinds[i].kind) != i)
            return false;
    return true;
}
static_assert(inValueOrder(), "kKinds is indexed by value");

const Info &info(TBillType kind)
{
    // kind must be one of the values listed in kKinds.
    return kKinds[int(kind)];
}

}

const QList<TBillType> &all()
{
    // Built once, on the first call, from the table, so kinds come in value order.
    static const QList<TBillType> kinds = [] {
        QList<TBillType> out;
        for (const Info &i : kKinds)
            out << i.kind;
        return out;
    }();
    return kinds;
}

QString name(TBillType kind)
{
    return QString::fromLatin1(info(kind).name);
}

std::optional<TBillType> fromName(const QString &text)
{
    const QString t = text.trimmed();
    bool isNumber = false;
    // Text that parses as an integer is matched by value only, so "11" gives btSXTH and "14" gives
    // nothing. Other text matches names ignoring case.
    const int value = t.toInt(&isNumber);
    for (const Info &i : kKinds) {
        if (isNumber ? value == int(i.kind) : t.compare(QLatin1String(i.name), Qt::CaseInsensitive) == 0)
            return i.kind;
    }
    return std::nullopt;
}

QString templateName(TBillType kind)
{
    return QString::fromUtf16(info(kind).templateName);
}

QString caption(TBillType kind)
{
    return QString::fromUtf16(info(kind).caption);
}

bool isBill(TBillType kind)
{
    return kind == btSXCH || kind == btSXTH || kind == btSXSK;
}

}
