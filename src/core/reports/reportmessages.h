#pragma once

#include "app/vendor.h"

#include <QString>

/** The texts of bill printing and template handling. */
namespace ReportMessages {

/** A template file named in the list or by the print kind is missing. */
inline const QString MissingFile = QStringLiteral("报表文件不存在，请联系软件开发商。");
/** The same, from the report output dialog's buttons: with the maker's web address. */
inline QString missingFileOnOutput()
{
    return QStringLiteral("报表文件不存在，请与软件开发商联系。(%1)").arg(Vendor::WebAddress);
}
inline const QString ChooseTemplate = QStringLiteral("请选择列表中的报表。");
inline const QString BillNotFound = QStringLiteral("不能执行打印，系统找不到该单据，请保存本单据再执行打印。");
inline const QString NothingToPrint = QStringLiteral("没有数据可打印。");
/** A bill window could not read what it prints. */
inline QString readFailed(const QString &message)
{
    return QStringLiteral("打印出错,读取系统表失败，错误信息：") + message;
}
/** Preparing, previewing or printing failed in the report output dialog. */
inline QString printFailed(const QString &message)
{
    return QStringLiteral("打印失败，调用打印进程出错，错误信息：%1; 请与软件开发商联系。(官网%2)")
        .arg(message, Vendor::WebAddress);
}

inline const QString RenameTitle = QStringLiteral("重命名单据名称");
inline QString renamePrompt(const QString &oldName)
{
    return QStringLiteral("旧名：") + oldName + QStringLiteral("。请输入新的报表名称：");
}
inline const QString RenameFileFailed = QStringLiteral("错误：请确认是否有重命名权限或文件是否存在。");
/** A database failure while renaming: the file keeps its old name. */
inline QString renameFailed(const QString &message)
{
    return QStringLiteral("错误：") + message;
}

}
