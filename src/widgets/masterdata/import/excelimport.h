#pragma once

#include "masterdata/importservice.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;
class WorkbookReader;

/**
 * The frame of the two Excel import dialogs: open a workbook (`btnExcel`),
 * choose its sheet (`cbbSheet`), look at its rows (`DBGrid`, read-only),
 * map its columns to the table's (one box per column, listing the sheet's
 * column titles; a title equal to a box's label is chosen already), and
 * start (`btnYes`). The import checks every row first; while any problem
 * remains nothing is written and the problems are listed by row (`mmProblems`,
 * to copy or save). Long sheets show a progress bar with a cancel.
 *
 * The reading and writing is ImportService's; this class only shows it.
 */
class TfrmExcelImport : public QDialog
{
    Q_OBJECT
public:
    /** Asks for the workbook to open; empty for cancel. */
    using FileChooser = std::function<QString(QWidget *parent)>;
    /** Asks where to save the problem list; empty for cancel. */
    using SaveChooser = std::function<QString(QWidget *parent)>;
    /** Opens a file with the desktop's program; false when it could not. */
    using FileOpener = std::function<bool(const QString &path)>;

    /** Data rows the grid shows at most; the import reads them all. */
    static constexpr int PreviewRows = 1000;
    /** Sheets with more rows than this show the progress bar. */
    static constexpr int ProgressAfterRows = 2000;

    ~TfrmExcelImport() override;

    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void setSaveChooser(SaveChooser chooser) { m_chooseSave = std::move(chooser); }
    void setFileOpener(FileOpener opener) { m_openFile = std::move(opener); }

    /** Opens a workbook as btnExcel does after its file dialog; false (reported) when it cannot be read. */
    bool openWorkbook(const QString &fileName);
    /** The mapping box of a table column ("SpCode"...). */
    QComboBox *mappingBox(const QString &column) const { return m_boxes.value(column); }
    /** The file now open, empty when none. */
    const QString &workbookFile() const { return strExcel; }

protected:
    TfrmExcelImport(ImportTarget target, QWidget *parent);

    /** A choice that applies to every row (state, class), placed after a mapping box. */
    struct FixedBox
    {
        QString after; ///< the table column whose box it follows
        QString label;
        QComboBox *box;
    };
    /** The state box ("启用" chosen), named as the concrete dialog names it. */
    QComboBox *makeStateBox(const QString &name);
    /** Builds the mapping boxes in the table's order, the fixed boxes among them; called once by the concrete dialog. */
    void buildFields(const QList<FixedBox> &fixed);

    /** Products: the class box; chosen, or warns, drops it down and returns false. */
    virtual bool chooseClass(ImportOptions &options) { Q_UNUSED(options); return true; }

    void reject() override;

    ImportTarget target() const { return m_target; }

private:
    void btnExcelClick();
    void loadSheet();
    void btnMoudleClick();
    void btnHelpClick();
    void btnYesClick();
    void saveProblems();
    void showProblems(const ImportReport &report);
    void setRunning(bool running);
    void addFieldBox(const QString &label, QComboBox *box);
    bool requireMapping(const QString &column, const QString &message);

    ImportTarget m_target;
    QString strExcel;
    std::unique_ptr<WorkbookReader> m_reader;
    QStringList m_titles;

    QPushButton *btnExcel = nullptr;
    QComboBox *cbbSheet = nullptr;
    QTableView *DBGrid = nullptr;
    QStandardItemModel *m_preview = nullptr;
    QLabel *lblPreview = nullptr;
    QGroupBox *m_fieldGroup = nullptr;
    QGridLayout *m_fieldGrid = nullptr;
    int m_nextField = 0;
    QWidget *m_lastField = nullptr;
    QHash<QString, QComboBox *> m_boxes;
    QComboBox *m_stateBox = nullptr;
    QWidget *m_problemPanel = nullptr;
    QPlainTextEdit *mmProblems = nullptr;
    QProgressBar *pbImport = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnMoudle = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnClose = nullptr;

    bool m_running = false;
    bool m_cancelRequested = false;
    FileChooser m_chooseFile;
    SaveChooser m_chooseSave;
    FileOpener m_openFile;
};
