#pragma once

#include "app/formbase.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

/**
 * TfrmInitSys: system initialisation. Empties the ticked business tables of
 * the open account set, each in a transaction of its own, after a checked
 * backup of the whole set (shown in the window) so the data can be brought
 * back. The state column reports each table's outcome.
 */
class TfrmInitSys : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmInitSys(QWidget *parent = nullptr);

    static inline const QString Question = QStringLiteral(
        "是否真的要执行系统初始化\\清除所有系统数据操作，系统初始化后，数据将不能再恢复，继续吗？");
    static inline const QString NothingTicked = QStringLiteral("至少要选中列表中的一个项目。");
    static inline const QString Cleared = QStringLiteral("已清除");
    static inline const QString Failed = QStringLiteral("已失败");
    static inline const QString BackupFailed = QStringLiteral("清除前的备份没有成功，没有清除任何数据。");

    QTableWidget *list() const { return m_list; }
    /** Ticks or unticks row `row`. */
    void setTicked(int row, bool ticked);
    bool isTicked(int row) const;
    QString state(int row) const;
    /** The backup made by the last clearing; empty before. */
    QString lastBackup() const { return m_lastBackup; }

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tickAll(bool ticked);
    void btnYesClick();

    QTableWidget *m_list = nullptr;
    QRadioButton *m_all = nullptr;
    QRadioButton *m_none = nullptr;
    QLabel *m_backupLabel = nullptr;
    QString m_lastBackup;
};
