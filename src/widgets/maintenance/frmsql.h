#pragma once

#include "app/formbase.h"

class DataGrid;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class SqlResultModel;

/**
 * TfrmSQL: the SQL maintenance tool. Runs the typed or loaded text on the
 * open account set, either as one query shown in the grid (rows fetched as
 * the grid scrolls) or as update commands, one per line. Enter starts a new
 * line in the text.
 */
class TfrmSQL : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSQL(QWidget *parent = nullptr);
    ~TfrmSQL() override;

    static inline const QString Empty = QStringLiteral("SQL命令不能为空。");
    static inline const QString QueryFailed = QStringLiteral("查询失败：");
    static inline const QString UpdateFailed = QStringLiteral("更新失败：");
    static inline const QString UpdateDone = QStringLiteral("更新成功。");
    static inline const QString LeaveUnrun = QStringLiteral("SQL命令还没有执行，确定要退出吗？");

    SqlResultModel *resultModel() const { return m_model; }

    /** Whether the operator may open the tool (the `mmSQL` right). */
    static bool allowed();

public slots:
    void reject() override;

protected:
    void FormCreate() override;
    bool FormKeyPress(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    bool mayLeave();

    QRadioButton *m_query = nullptr;
    QRadioButton *m_update = nullptr;
    QPlainTextEdit *m_sql = nullptr;
    DataGrid *m_grid = nullptr;
    SqlResultModel *m_model = nullptr;
    bool m_unrun = false;
    bool m_leaving = false;
};
