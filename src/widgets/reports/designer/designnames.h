#pragma once

#include "reports/reporttemplate.h"

#include <QString>

/** The captions the designer shows for the parts of a template. */
namespace DesignNames {

/** "页眉", "标题", "主表"... */
QString bandCaption(ReportBandType type);
/** "文本", "线条", "矩形", "图片". */
QString objectCaption(ReportObjectType type);
/** What the keys do, for the status line. */
QString keyHint();

}
