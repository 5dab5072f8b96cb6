#pragma once

#include "masterstate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class WorkbookReader;

/** What an import creates. */
enum class ImportTarget { Customers, Products };

/** A column of the target table that a sheet column can fill. */
struct ImportField
{
    QString column;      ///< column of ZlCustom / ZlSpInfo, e.g. "SpCode"
    QString label;       ///< the label of its mapping box, e.g. "货品编码"
    QString box;         ///< objectName of its mapping box, e.g. "cbbSpCode"
    bool required = false;
    bool money = false;  ///< read as an exact amount, not as text
    QStringList aliases; ///< other column titles that map to it without being chosen
};

/** One thing that keeps a row from being imported. Row 0 stands for the sheet as a whole. */
struct ImportProblem
{
    int row = 0;        ///< as the spreadsheet shows it: the title row is row 1
    QString column;     ///< target column concerned, empty for the whole row
    QString text;       ///< the whole line shown to the user, row number included
};

/** The choices of an import: which sheet column fills which table column, and the values for every row. */
struct ImportOptions
{
    QHash<QString, int> columns;          ///< table column → sheet column (0 = A); unmapped ones absent
    QString state = MasterState::InUse;   ///< CusState / SpState of every row
    int classId = 0;                      ///< SpClass of every product
};

/** The outcome of a check or an import. */
struct ImportReport
{
    qint64 rows = 0;           ///< rows with a code: to be written, or written
    qint64 skipped = 0;        ///< rows holding values but no code, left out
    QList<ImportProblem> problems; ///< by row; at most ImportService::MaxListed
    qint64 problemCount = 0;   ///< every problem, listed or not
    bool imported = false;     ///< the rows were written and committed
    bool cancelled = false;    ///< stopped by the user; nothing written

    bool ok() const { return problemCount == 0 && !cancelled; }
    /** The problem list as lines, with the count of skipped rows and of problems not listed. */
    QStringList lines() const;
};

/** The texts of the two imports. */
namespace ImportMessages {
inline const QString OpenFailedPrefix = QStringLiteral("错误，");
inline const QString CustomerCaption = QStringLiteral("往来单位EXCEL文件导入");
inline const QString ProductCaption = QStringLiteral("货品资料导入");
inline const QString ChooseCustomerCode = QStringLiteral("请选择单位编码对应的EXCEL列。");
inline const QString ChooseCustomerName = QStringLiteral("请选择单位名称对应的EXCEL列。");
inline const QString ChooseCustomerState = QStringLiteral("请选择往来单位的使用状态。");
inline const QString ChooseProductCode = QStringLiteral("请选择商品编码对应的EXCEL列。");
inline const QString ChooseProductName = QStringLiteral("请选择商品名称对应的EXCEL列。");
inline const QString ChooseProductClass = QStringLiteral("请选择商品类别，如果没有商品类别请在商品资料中新增。");
inline const QString ChooseProductState = QStringLiteral("请选择商品的使用状态。");
inline const QString CustomerEmptyName = QStringLiteral("EXCEL文件中的单位名称字段为空，不能导入。请填好EXCEL列。");
inline const QString ProductEmptyName = QStringLiteral("EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。");
inline const QString CustomerSuccess = QStringLiteral("导入往来单位资料成功。");
inline const QString ProductSuccess = QStringLiteral("导入商品资料成功。");
inline const QString CustomerFailed = QStringLiteral("导入往来单位资料失败：");
inline const QString ProductFailed = QStringLiteral("导入商品资料失败：");
inline const QString NothingToImport = QStringLiteral("工作表中没有可以导入的行（有编码的行）。");
inline const QString Cancelled = QStringLiteral("导入已取消，没有导入任何资料。");
}

/**
 * Creates customers or products from the rows of a workbook sheet.
 *
 * The sheet's first row holding a value gives the column titles; every later
 * row with a code is one record. Rows without a code are left out and
 * counted. Before anything is written every row is checked, and the import
 * writes nothing while any problem remains: an empty name, an amount that is
 * not a number or is negative, a cell holding an error value, a text longer
 * than its column, a code found twice in the sheet or already in the account
 * set. Problems name the row as the spreadsheet shows it.
 *
 * Texts are trimmed and stored as text (a cell reading "=1+1" stays that);
 * amounts are exact (a cell holding 12.3 is 12.3000). The write is one
 * transaction: a failure, a code stored by another client meanwhile, or a
 * cancel leaves the tables as they were. The sheet is streamed once and never
 * held whole: rows are checked and written as they are read, inside the
 * transaction, which is committed only when no row had a problem, so a
 * problem anywhere leaves nothing behind. Only the sheet's codes are kept.
 */
class ImportService
{
public:
    /** Problems listed at most; beyond them only counted. */
    static constexpr int MaxListed = 10000;

    /** Called as the work goes on with the share done (0 to 1); returning false cancels. */
    using Progress = std::function<bool(double share)>;

    ImportService(const Database &db, ImportTarget target) : m_db(db), m_target(target) {}

    /** The mapping boxes of a target, in the dialog's order. */
    static const QList<ImportField> &fields(ImportTarget target);
    static const ImportField *field(ImportTarget target, const QString &column);
    static QString successMessage(ImportTarget target);
    static QString failurePrefix(ImportTarget target);
    /** The four lines of the help box. */
    static QStringList helpLines(ImportTarget target);

    /** Table columns whose label (or alias) equals a title, to the first such title's column. */
    static QHash<QString, int> mapByTitles(ImportTarget target, const QStringList &titles);
    /** "A", "B", ..., "AA": the letters of a sheet column. */
    static QString columnLetters(int column);

    /**
     * The choices a start needs, in the dialog's order: code column, name
     * column, (products) an existing class, the state. Throws SalesError with
     * the first one missing.
     */
    void checkChoices(const ImportOptions &options) const;

    /** Checks every row and writes nothing. Throws SalesError when the sheet cannot be read. */
    ImportReport check(WorkbookReader &reader, int sheet, const ImportOptions &options,
                       const Progress &progress = {}) const;
    /**
     * Checks every row as check() does and writes them in one transaction
     * with OperMan `operMan`, committed only when no problem was found.
     * Throws SalesError when the sheet cannot be read or the database
     * refuses (nothing is then written).
     */
    ImportReport run(WorkbookReader &reader, int sheet, const ImportOptions &options, const QString &operMan,
                     const Progress &progress = {}) const;

private:
    /** Reads and checks every row; with an operator, also writes them, committing only a clean sheet. */
    ImportReport pass(WorkbookReader &reader, int sheet, const ImportOptions &options, const QString *operMan,
                      const Progress &progress) const;

    const Database &m_db;
    ImportTarget m_target;
};
