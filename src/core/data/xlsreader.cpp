#include "xlsreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <freexl.h>

namespace {

/** Plain decimal text of a stored double, without the binary noise of its 16th digit. */
QString doubleText(double d)
{
    if (d == 0)
        return QStringLiteral("0");
    const double rounded = QString::number(d, 'g', 15).toDouble();
    return QString::number(rounded, 'f', QLocale::FloatingPointShortest);
}

/** Searches the file for the stream name an encrypted Office document carries. */
bool looksEncrypted(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray names[] = {
        QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32),
        QByteArray("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28),
    };
    QByteArray carry;
    while (!f.atEnd()) {
        const QByteArray chunk = carry + f.read(1 << 20);
        for (const QByteArray &n : names)
            if (chunk.contains(n))
                return true;
        carry = chunk.right(64);
    }
    return false;
}

} // namespace

XlsReader::~XlsReader()
{
    close();
}

void XlsReader::close()
{
    if (m_handle)
        freexl_close(m_handle);
    m_handle = nullptr;
    m_sheets.clear();
}

bool XlsReader::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool XlsReader::open(const QString &fileName)
{
    close();
    m_fileName = fileName;
    m_error.clear();
    const QString shown = QFileInfo(fileName).fileName();
    if (!QFileInfo::exists(fileName))
        return fail(QStringLiteral("文件 %1 不存在。").arg(QDir::toNativeSeparators(fileName)));

    const void *handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(fileName).constData(), &handle);
    if (rc != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        if (looksEncrypted(fileName))
            return fail(QStringLiteral("文件 %1 设置了打开密码（已加密），请在 Excel 中取消密码后再导入。").arg(shown));
        if (rc == FREEXL_INSUFFICIENT_MEMORY)
            return fail(QStringLiteral("文件 %1 过大，内存不足，无法读取。").arg(shown));
        return fail(QStringLiteral("文件 %1 不是有效的 Excel（.xls）文件，或文件已损坏（%2）。").arg(shown).arg(rc));
    }
    m_handle = handle;

    unsigned int password = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        close();
        return fail(QStringLiteral("文件 %1 设置了打开密码（已加密），请在 Excel 中取消密码后再导入。").arg(shown));
    }
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
        close();
        return fail(QStringLiteral("文件 %1 中没有工作表。").arg(shown));
    }
    for (unsigned short i = 0; i < count && i < 0xFFFF; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_handle, i, &name) != FREEXL_OK || !name) {
            close();
            return fail(QStringLiteral("文件 %1 不是有效的 Excel（.xls）文件，或文件已损坏。").arg(shown));
        }
        m_sheets << QString::fromUtf8(name);
    }
    return true;
}

bool XlsReader::forEachRow(int sheet, const XlsxReader::RowHandler &handler)
{
    m_error.clear();
    m_progress = 0;
    const QString shown = QFileInfo(m_fileName).fileName();
    if (!m_handle)
        return fail(QStringLiteral("文件 %1 尚未打开。").arg(shown));
    if (sheet < 0 || sheet >= m_sheets.size())
        return fail(QStringLiteral("工作表编号 %1 不存在。").arg(sheet + 1));
    if (freexl_select_active_worksheet(m_handle, (unsigned short)sheet) != FREEXL_OK)
        return fail(QStringLiteral("文件 %1 的工作表“%2”无法读取，文件可能已损坏。").arg(shown, m_sheets[sheet]));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        return fail(QStringLiteral("文件 %1 的工作表“%2”无法读取，文件可能已损坏。").arg(shown, m_sheets[sheet]));

    QList<XlsxCell> cells;
    for (unsigned int r = 0; r < rows; ++r) {
        cells.clear();
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v{};
            const int rc = freexl_get_cell_value(m_handle, r, c, &v);
            if (rc != FREEXL_OK)
                return fail(QStringLiteral("文件 %1 的工作表“%2”第 %3 行无法读取，文件可能已损坏。")
                                .arg(shown, m_sheets[sheet])
                                .arg(r + 1));
            XlsxCell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell = {XlsxCell::Kind::Number, QString::number(v.value.int_value), QStringLiteral("General")};
                break;
            case FREEXL_CELL_DOUBLE:
                if (std::isfinite(v.value.double_value))
                    cell = {XlsxCell::Kind::Number, doubleText(v.value.double_value), QStringLiteral("General")};
                else
                    cell = {XlsxCell::Kind::Error, QStringLiteral("#NUM!")};
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (v.value.text_value && *v.value.text_value)
                    cell = {XlsxCell::Kind::Text, QString::fromUtf8(v.value.text_value)};
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (v.value.text_value)
                    cell = {XlsxCell::Kind::Date, QString::fromUtf8(v.value.text_value)};
                break;
            default:
                break;
            }
            if (cell.kind == XlsxCell::Kind::Empty)
                continue;
            if (c >= cells.size())
                cells.resize(c + 1);
            cells[c] = cell;
        }
        m_progress = double(r + 1) / double(rows);
        if (!cells.isEmpty() && !handler(int(r) + 1, cells))
            return true;
    }
    m_progress = 1;
    return true;
}
