/*
 * Builds the import template workbooks with libxlsxwriter: path() places them in the Excel folder
 * under the application path, and ensure() writes one only when the file is absent. The title row
 * of the first sheet comes from ImportService::fields, so the column titles are the mapping labels
 * and a sheet filled in from it maps itself by title. Two example rows follow, and a second sheet
 * holds ImportService::helpLines plus two more lines. The workbook is written to a ".part" file
 * and then renamed, so the final path only ever receives a closed workbook.
 */
#include "importtemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

namespace ImportTemplates {

QString path(const QString &appPath, ImportTarget target)
{
    // appPath is joined as given, so it must already end with a separator; any target other than
    // Customers gets the product template.
    return appPath + QStringLiteral("Excel/")
        + (target == ImportTarget::Customers ? QStringLiteral("往来单位模板.xlsx") : QStringLiteral("商品资料模板.xlsx"));
}

QString ensure(const QString &appPath, ImportTarget target, QString *error)
{
    const QString file = path(appPath, target);
    // An existing file is returned untouched; ensure() never checks or rewrites its contents.
    if (QFileInfo::exists(file))
        return file;
    // Sets *error only when a pointer was passed, and returns the empty text that callers take as
    // failure.
    auto failed = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("无法创建导入模板 %1：%2").arg(QDir::toNativeSeparators(file), why);
        return QString();
    };
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return failed(QStringLiteral("无法创建文件夹。"));

    const QList<ImportField> &fields = ImportService::fields(target);
    const bool customers = target == ImportTarget::Customers;
    // Values by column, in the order of the fields.
    const QList<QStringList> examples = customers
        ? QList<QStringList>{{QStringLiteral("C0001"), QStringLiteral("北京华联商贸有限公司"), QStringLiteral("王经理"),
                              QStringLiteral("010-65001234"), QStringLiteral("北京市朝阳区建国路88号"),
                              QStringLiteral("wang@example.com"), QStringLiteral("010-65001235"),
                              QStringLiteral("www.example.com"), QStringLiteral("中国工商银行建国路支行"),
                              QStringLiteral("91110105MA01234567"), QStringLiteral("0200001234567890123"),
                              QStringLiteral("老客户")},
                             {QStringLiteral("C0002"), QStringLiteral("上海百货有限公司"), QStringLiteral("李小姐"),
                              QStringLiteral("021-58001234"), QStringLiteral("上海市浦东新区世纪大道100号"), QString(),
                              QString(), QString(), QString(), QString(), QString(), QString()}}
        : QList<QStringList>{{QStringLiteral("P0001"), QStringLiteral("6901234567892"), QStringLiteral("矿泉水"),
                              QStringLiteral("550ml×24"), QStringLiteral("箱"), QStringLiteral("36.5"),
                              QStringLiteral("整箱销售")},
                             {QStringLiteral("P0002"), QString(), QStringLiteral("绿茶"), QStringLiteral("500ml×15"),
                              QStringLiteral("箱"), QStringLiteral("45"), QString()}};

    const QString temp = file + QStringLiteral(".part");
    // Clears any leftover ".part" before workbook_new_opt writes to that name.
    QFile::remove(temp);
    lxw_workbook_options options{};
    // Cells are written column by column (row 1 and 2 of column A, then B, and so on). The
    // constant-memory mode of libxlsxwriter only accepts rows in ascending order, so it stays off.
    options.constant_memory = LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(temp).constData(), &options);
    if (!book)
        return failed(QStringLiteral("无法写入文件。"));
    const QByteArray sheetName = (customers ? QStringLiteral("往来单位") : QStringLiteral("商品资料")).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.constData());
    lxw_format *title = workbook_add_format(book);
    format_set_bold(title);
    // The "@" text format keeps the titles text, matching the text columns below.
    format_set_num_format(title, "@");
    lxw_format *textCell = workbook_add_format(book);
    format_set_num_format(textCell, "@"); // codes, bar codes and phone numbers keep their leading zeros
    lxw_format *moneyCell = workbook_add_format(book);
    format_set_num_format(moneyCell, "0.00");
    for (int c = 0; c < fields.size(); ++c) {
        const QByteArray label = fields[c].label.toUtf8();
        worksheet_write_string(sheet, 0, lxw_col_t(c), label.constData(), title);
        // The column format also applies to cells left empty, so what users type later is kept as
        // text, or shown with two decimals in money columns.
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), fields[c].money ? 10 : 16,
                             fields[c].money ? moneyCell : textCell);
        for (int r = 0; r < examples.size(); ++r) {
            const QString value = examples[r].value(c);
            if (value.isEmpty())
                continue;
            if (fields[c].money)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), value.toDouble(), moneyCell);
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), value.toUtf8().constData(), textCell);
        }
    }
    // Freezes the title row so it stays visible while scrolling.
    worksheet_freeze_panes(sheet, 1, 0);

    lxw_worksheet *notes = workbook_add_worksheet(book, "说明");
    QStringList lines = ImportService::helpLines(target);
    lines << QString()
          << (customers ? QStringLiteral("使用状态在导入窗口中选择，对所有导入的往来单位相同。")
                        : QStringLiteral("所属类别和使用状态在导入窗口中选择，对所有导入的商品相同。"))
          << QStringLiteral("第一行是列标题，请保留；没有编码的行不会导入。");
    worksheet_set_column(notes, 0, 0, 80, nullptr);
    // Row index i is kept for empty lines, so the empty text appended above leaves a blank row
    // between the help lines and the two added lines.
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            worksheet_write_string(notes, lxw_row_t(i), 0, lines[i].toUtf8().constData(), nullptr);

    // workbook_close writes the file and frees the book; on any error the partial ".part" is
    // removed and the library's message becomes the reason.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(temp);
        return failed(QString::fromUtf8(lxw_strerror(rc)));
    }
    // QFile::rename does not replace an existing file, so a failure here may mean the template
    // already exists.
    if (!QFile::rename(temp, file)) {
        QFile::remove(temp);
        if (QFileInfo::exists(file))
            return file; // written meanwhile by another start of the program
        return failed(QStringLiteral("无法写入文件。"));
    }
    return file;
}

}
