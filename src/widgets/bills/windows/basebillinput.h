#pragma once

#include "bills/billtypes.h"
#include "masterdata/editframe/baseinfoinput.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

class BillGrid;
class QAction;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class SqlListModel;
struct ZlSpInfo;

/** The texts of the bill window framework. */
namespace BillWindowMessages {
inline const QString SavedDraft = QStringLiteral("已成功保存为草稿单据，需【审核】后单据才能生效入账。");
inline const QString SaveFailed = QStringLiteral("保存失败");
inline const QString NotSavedYet = QStringLiteral("单据未保存，不能执行审核过程。");
inline const QString Approved = QStringLiteral("审核成功，本单据已生效！");
inline const QString ApproveFailed = QStringLiteral("审核失败，请关闭窗口重试。");
inline const QString WriteFailed = QStringLiteral("提示：");
inline const QString DeleteRowQuestion = QStringLiteral("是否真的要删除选中的信息行？删除后不能恢复。");
inline const QString ClearQuestion = QStringLiteral("确定要清除表格中的数据吗？");
inline const QString NoProducts = QStringLiteral("系统还没有商品资料，是否现在添加一条商品资料？");
inline const QString NoHandlers = QStringLiteral("系统还没有经手人资料，是否现在添加一个？");
inline const QString NoPartners = QStringLiteral("系统还没有该项资料，是否现在添加一条？");
inline const QString BarcodeNotFound = QStringLiteral("系统找不到该货品条码，请重新扫描。");
inline const QString DuplicateLine = QStringLiteral("表格中已存在相同的行信息，请重新选择。");
inline const QString PrintNotFound = QStringLiteral("不能执行打印，系统找不到该单据，请保存本单据再执行打印。");
inline const QString PrintFailed = QStringLiteral("打印出错,读取系统表失败，错误信息：");
inline const QString NewBillFailed = QStringLiteral("新建单据失败。原因：生成单据出错。");
inline const QString UnsavedClose = QStringLiteral("单据尚未保存，确定要关闭吗？");
}

/**
 * TfrmBaseBillInput: the modal window every bill is entered in. It holds
 * the header strip (code, date, handler, remark, invoice number), the entry
 * grid `strGrid` with its floating "..." buttons, the barcode field, the
 * grid's pop-up menu and the buttons "开单", "保存", "打印", "审核", "关闭",
 * and runs the flow that ties them together: check, save as a draft, then
 * approve. A concrete bill supplies the columns, the checks, the store calls
 * and the printing.
 *
 * The caller creates the window, calls exactly one of AddRecord, EditRecord
 * or ViewRecord (each returns when the window closes) and frees it.
 *
 * Keys: Tab follows the rows from the top, through the grid (whose own Tab
 * walks the cells; Ctrl+Tab leaves it) to the buttons; a field with a "..."
 * button opens its picker with F4 or Alt+Down, or Enter when it cannot be
 * typed into, and so does F4 on the grid's code and name cells.
 *
 * Approval is refused until a save succeeded in the window (`FifSave`).
 * Deleting a row of a stored bill deletes its stored line at once, with the
 * header's totals rewritten from the lines left, in one transaction.
 *
 * Closing (Esc, "关闭", the window frame) asks first while the header or
 * the lines differ from what the window showed when it was filled (a new
 * bill, an opened one, "开单") or last saved; a bill opened for reading
 * never asks.
 */
class TfrmBaseBillInput : public TfrmBaseInput
{
    Q_OBJECT
public:
    /** `list`: the list the window was opened from, or null; it is told of every saved or approved bill. */
    TfrmBaseBillInput(BillKind kind, QWidget *parent = nullptr, SqlListModel *list = nullptr);
    ~TfrmBaseBillInput() override;

    BillKind billKind() const { return m_kind; }
    TOpType opType() const { return FOpt; }
    /** A save succeeded since the window opened or "开单" was last pressed. */
    bool isSaved() const { return FifSave; }
    /** The code of the stored bill the window shows; empty while a new bill is unsaved. */
    const QString &storedCode() const { return m_storedCode; }
    BillGrid *grid() const { return strGrid; }

    /** A new bill, shown modally. */
    virtual void AddRecord();
    /**
     * The stored bill `ABillCode`, to change; shown modally. A bill that is
     * gone is told and not shown; one that cannot be read throws SalesError
     * before anything is shown.
     */
    virtual void EditRecord(const QString &ABillCode);
    /** The stored bill `ABillCode`, read-only; shown modally. Failures as EditRecord. */
    virtual void ViewRecord(const QString &ABillCode);

protected:
    // The operations a concrete bill supplies.
    virtual void InitGrid() {}
    virtual bool AuditBill() { return true; }
    virtual bool SaveNewBill() { return true; }
    virtual bool SaveEditBill() { return true; }
    virtual void PrintBill() {}
    /** Shows its warning, moves the focus and returns false at the first fault. */
    virtual bool CheckInput() { return true; }
    /** Empties the window for a new bill; false when that failed (the failure is shown). */
    virtual bool NewBill();
    /**
     * Fills the row of the selected cell with the picked product, unless the
     * grid holds it already (warned). Only the sales type "SX" is known.
     * Returns the row filled, or -1.
     */
    virtual int FillSpToGrid(const ZlSpInfo &sp, const QString &AstrBillType);

    // What the framework asks of a concrete bill besides.
    /** Rights key of the bill's module ("mmSXCH"...). */
    virtual QString rightsKey() const = 0;
    /** Recomputes the lines and totals from the grid. */
    virtual void Recompute() {}
    /** The picker of the grid: products, or open bills for a receipt. */
    virtual void pickIntoGrid() {}
    /** A cell became current: the framework has placed the picker button. */
    virtual void cellSelected(int row, int column);
    /**
     * The loaded bill's header and lines into the window; false when there is
     * no such bill (shown). Throws SalesError when the bill cannot be read.
     */
    virtual bool loadBill(const QString &code) = 0;

    /**
     * Deletes the grid row and, when the window's bill is stored, its stored
     * line together with the header's new totals. False (row kept) when the
     * store refused; the reason has been shown.
     */
    bool DeleteDetailInfo(int row);
    /**
     * The product with the scanned bar code into the grid (see the class
     * comment of the sales bills). Returns the row it went to, or -1.
     */
    int FillSpToGrid_SN(const QString &AstrSpSN, const QString &AstrBillType);
    /** Writes a product into a row: code, name, model, unit, quantity 1, prices, discount 1, note. */
    void fillProductRow(int row, const ZlSpInfo &sp);

    /** The products check before any picker: asks to add the first product; false to abandon. */
    bool checkProducts();
    /**
     * The partner picker of the header, after asking to add a first partner
     * when there is none: its choice ("code)name"), empty when it was left
     * without one; nullopt when the action was abandoned (viewing, No, a
     * failure shown).
     */
    std::optional<QString> choosePartner();
    /** Runs a store write; shows "提示：" + the driver's text or the store's refusal as a warning. */
    bool runWrite(const std::function<void()> &write);
    void refreshListRow(const QString &code);
    /** Warns and moves the focus; returns false for CheckInput. */
    bool refuse(const QString &message, QWidget *field);
    /** Puts the focus into a grid cell with its editor open. */
    void focusGridCell(int row, int column);
    NumberPatterns patterns() const;
    QString userName() const;

    /** A labelled control into one of the header rows. */
    QLabel *addField(QHBoxLayout *row, const QString &caption, QWidget *field, int stretch = 0);
    /** A line edit with its "..." button, as one cell of a header row. */
    QWidget *withButton(QLineEdit *edit, QToolButton *button);
    QLineEdit *makeEdit(const QString &name, int width = 100);
    QToolButton *makePickButton(const QString &name);

    /** Enables one of the bottom buttons unless the operator's rights deny it. */
    void setButtonEnabled(QWidget *button, bool enabled);

    bool FormKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool hasUnsavedInput() const override;
    QString unsavedQuestion() const override { return BillWindowMessages::UnsavedClose; }
    /** The header and lines as they are now hold nothing to lose. */
    void markClean();

    /** The rows above the grid, from the top (see the layout of the concrete bills). */
    QWidget *pnlOptions = nullptr;
    QWidget *pnlDate = nullptr;
    QWidget *pnlPartner = nullptr;
    QWidget *pnlContact = nullptr;
    QWidget *pnlLogistics = nullptr;
    QWidget *pnlRemark = nullptr;
    /** Between the grid and the bottom row: the totals. */
    QWidget *pnlTotals = nullptr;
    QHBoxLayout *rowOptions = nullptr;
    QHBoxLayout *rowDate = nullptr;
    QHBoxLayout *rowPartner = nullptr;
    QHBoxLayout *rowContact = nullptr;
    QHBoxLayout *rowLogistics = nullptr;
    QHBoxLayout *rowRemark = nullptr;
    QHBoxLayout *rowTotals = nullptr;

    QLabel *lblDate = nullptr;
    QDateEdit *dDate = nullptr;
    QLabel *lblEmp = nullptr;
    QLineEdit *edtEmp = nullptr;
    QToolButton *btnEmp = nullptr;
    QLabel *lblRemark = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLabel *lblFpCode = nullptr;
    QLineEdit *edtFpCode = nullptr;
    QLabel *lblSn = nullptr;
    QLineEdit *edtSn = nullptr;
    BillGrid *strGrid = nullptr;
    QToolButton *btnSelectSP = nullptr;
    QToolButton *btnQueryPrice = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnSh = nullptr;

    QMenu *pMenu = nullptr;
    QAction *mmAddSp = nullptr;
    QAction *mmPrint = nullptr;
    QAction *mmDel = nullptr;
    QAction *N2 = nullptr;
    QAction *N1 = nullptr;
    QAction *mmAddRow = nullptr;
    QAction *mmClean = nullptr;

    TOpType FOpt = otAdd;
    bool FifSave = false;
    /** The bill the window shows as stored; empty while a new bill is unsaved. */
    QString m_storedCode;
    /** The last write failed because the server went away, and said so. */
    bool m_connectionLossShown = false;

private:
    void btnAddClick();
    void btnSaveClick();
    void btnShClick();
    void btnPrintClick();
    void btnEmpClick();
    void deleteSelectedRow();
    void addGridRow();
    void cleanGrid();
    void copyGrid();
    void placeFloatingButtons();
    void gridDoubleClicked(const QModelIndex &index);
    void applyRights();
    /** Tab order by rows from the top, and the first partner field focused. */
    void orderTabs();

    /** The header fields, as InputState reads them. */
    QStringList headerState() const;

    BillKind m_kind;
    QPointer<SqlListModel> m_list;
    /** What the window showed when it was filled or last saved. */
    QStringList m_cleanHeader;
    QMap<int, QStringList> m_cleanLines;
    bool m_shown = false;
    /** The bottom buttons the operator's rights deny. */
    QSet<QWidget *> m_denied;
};
