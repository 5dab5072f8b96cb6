#pragma once

#include <QString>
#include <QWidget>

class DataGrid;
class QPushButton;
class QStandardItemModel;
class QTreeWidget;
class QTreeWidgetItem;

/**
 * TfrmUserManager "操作员权限管理": the operators in a grid and the rights of
 * the selected one as a tree with check boxes (no cascading). The tree follows
 * the grid's current row and remembers whose rights it shows, so a save never
 * writes one operator's tree into another's rows. Every rule on who may change
 * whom is the core's (OperatorStore); the window asks it first to show the
 * message. A page of the main window; "退出" closes it.
 */
class TfrmUserManager : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmUserManager(QWidget *parent = nullptr);

    /** The operator whose rights the tree shows. */
    QString treeCode() const { return m_treeCode; }
    /** Selects the operator's row (and loads its tree); false when it is not listed. */
    bool selectOperator(const QString &code);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void loadOperators(const QString &keepCode = {});
    void loadTree(const QString &code);
    QString selectedCode() const;
    QString selectedName() const;
    void currentRowChanged(int row, int previousRow);
    bool treeChanged() const;
    QList<QPair<int, bool>> treeStates() const;
    void setAllChecked(bool checked);

    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void btnSaveClick();
    void btnSelectAllClick();
    void btnCleanClick();

    QPushButton *btnAdd = nullptr;
    QPushButton *btnMod = nullptr;
    QPushButton *btnDel = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnClean = nullptr;
    QPushButton *btnClose = nullptr;
    QTreeWidget *TVQX = nullptr;
    DataGrid *DBGrid = nullptr;
    QStandardItemModel *m_model = nullptr;

    QString m_treeCode;
    QList<QPair<int, bool>> m_loadedStates;
    bool m_shown = false;
    bool m_reverting = false;
};
