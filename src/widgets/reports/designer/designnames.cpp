/*
 * Maps band and object enum values to the Chinese captions the designer shows, and supplies the
 * status-line hint describing the keyboard and mouse editing of the page. Both caption functions
 * are plain switches over their enum, so they need no state and can be called in any order.
 */
#include "designnames.h"

#include <QCoreApplication>

namespace DesignNames {

QString bandCaption(ReportBandType type)
{
    switch (type) {
    case ReportBandType::PageHeader: return QStringLiteral("页眉");
    case ReportBandType::Title: return QStringLiteral("标题");
    case ReportBandType::Master: return QStringLiteral("主表");
    case ReportBandType::ColumnHeader: return QStringLiteral("列标题");
    case ReportBandType::Detail: return QStringLiteral("明细（从表）");
    case ReportBandType::PageTotal: return QStringLiteral("本页合计");
    case ReportBandType::Total: return QStringLiteral("合计");
    case ReportBandType::Summary: return QStringLiteral("报表尾");
    case ReportBandType::PageFooter: return QStringLiteral("页脚");
    }
    // A band type value outside the listed cases falls through and yields an empty caption.
    return {};
}

QString objectCaption(ReportObjectType type)
{
    switch (type) {
    case ReportObjectType::Text: return QStringLiteral("文本");
    case ReportObjectType::Line: return QStringLiteral("线条");
    case ReportObjectType::Rect: return QStringLiteral("矩形");
    case ReportObjectType::Image: return QStringLiteral("图片");
    }
    // An object type value outside the four cases yields an empty caption.
    return {};
}

QString keyHint()
{
    return QStringLiteral("方向键移动 1 毫米，Shift+方向键移动 0.1 毫米；拖动对象移动，拖动控制点改变大小，"
                          "拖动左侧区域名称的下边改变区域高度；Delete 删除");
}

}
