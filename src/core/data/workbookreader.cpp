/*
 * Opens a file brought for an import with whichever of three readers fits it, then forwards sheet
 * listing, row streaming and progress to that reader. open decides the format from the first eight
 * bytes and falls back to the suffix only for CSV or plain text. It keeps at most one reader
 * alive, and m_format selects that reader in every later call. Any failure records a message and
 * resets m_format to None, after which the forwarding calls return an empty list, 0 or false.
 * columnTitles is a row stream that stops after its first row.
 */
#include "workbookreader.h"

#include "csvreader.h"
#include "xlsreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

WorkbookReader::WorkbookReader() = default;
WorkbookReader::~WorkbookReader() = default;

bool WorkbookReader::fail(const QString &message)
{
    m_error = message;
    m_format = Format::None;
    return false;
}

bool WorkbookReader::open(const QString &fileName)
{
    // Readers from a previous file are dropped first, so a failed open never leaves the old
    // workbook readable.
    m_xlsx.reset();
    m_xls.reset();
    m_csv.reset();
    m_format = Format::None;
    m_error.clear();
    m_fileName = fileName;

    const QFileInfo info(fileName);
    const QString shown = info.fileName();
    if (!info.exists())
        return fail(QStringLiteral("文件 %1 不存在。").arg(QDir::toNativeSeparators(fileName)));
    if (info.isDir())
        return fail(QStringLiteral("%1 是文件夹，不是 Excel 工作簿。").arg(shown));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开文件 %1：%2").arg(shown, f.errorString()));
    // A file shorter than eight bytes gives a shorter head, which is still compared below. Only an
    // empty head is refused here.
    const QByteArray head = f.read(8);
    f.close();
    if (head.isEmpty())
        return fail(QStringLiteral("文件 %1 是空文件，不是 Excel 工作簿。").arg(shown));

    if (head.startsWith("PK")) {
        m_xlsx = std::make_unique<XlsxReader>();
        if (!m_xlsx->open(fileName))
            return fail(m_xlsx->errorString());
        m_format = Format::Xlsx;
        return true;
    }
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        m_xls = std::make_unique<XlsReader>();
        if (!m_xls->open(fileName))
            return fail(m_xls->errorString());
        m_format = Format::Xls;
        return true;
    }
    // Text has no signature, so it is recognised by its suffix alone, and only after both content
    // checks have failed. For example, data.txt and DATA.CSV both qualify.
    const QString suffix = info.suffix().toLower();
    if (suffix == u"csv" || suffix == u"txt") {
        m_csv = std::make_unique<CsvReader>();
        if (!m_csv->open(fileName))
            return fail(m_csv->errorString());
        m_format = Format::Csv;
        return true;
    }
    return fail(QStringLiteral("文件 %1 不是 Excel 工作簿（.xlsx、.xls）或 CSV 文件，或文件已损坏。").arg(shown));
}

QStringList WorkbookReader::sheetNames() const
{
    switch (m_format) {
    case Format::Xlsx: return m_xlsx->sheetNames();
    case Format::Xls: return m_xls->sheetNames();
    case Format::Csv: return m_csv->sheetNames();
    case Format::None: break;
    }
    return {};
}

int WorkbookReader::sheetIndex(const QString &name) const
{
    const QStringList names = sheetNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool WorkbookReader::forEachRow(int sheet, const XlsxReader::RowHandler &handler)
{
    m_error.clear();
    bool ok = false;
    switch (m_format) {
    case Format::Xlsx:
        ok = m_xlsx->forEachRow(sheet, handler);
        if (!ok)
            m_error = m_xlsx->errorString();
        return ok;
    case Format::Xls:
        ok = m_xls->forEachRow(sheet, handler);
        if (!ok)
            m_error = m_xls->errorString();
        return ok;
    case Format::Csv:
        ok = m_csv->forEachRow(sheet, handler);
        if (!ok)
            m_error = m_csv->errorString();
        return ok;
    case Format::None:
        break;
    }
    m_error = QStringLiteral("没有打开工作簿。");
    return false;
}

double WorkbookReader::readProgress() const
{
    switch (m_format) {
    case Format::Xlsx: return m_xlsx->readProgress();
    case Format::Xls: return m_xls->readProgress();
    case Format::Csv: return m_csv->readProgress();
    case Format::None: break;
    }
    return 0;
}

std::optional<QStringList> WorkbookReader::columnTitles(int sheet)
{
    QStringList titles;
    // The handler is never called on an empty sheet, so ok is true and the list stays empty.
    const bool ok = forEachRow(sheet, [&](int, const QList<XlsxCell> &cells) {
        for (const XlsxCell &c : cells)
            titles << c.text.trimmed();
        return false; // the first row holding a value is all we need
    });
    if (!ok)
        return std::nullopt;
    return titles;
}
