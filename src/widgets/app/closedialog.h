#pragma once

#include "formbase.h"
#include "layer.h"

#include <functional>

class QToolButton;

/**
 * TfrmClose: the exit dialog the main window asks before it closes. "X" and
 * Escape keep the program running; "直接退出" and every other way of closing
 * the dialog end it; "备份退出" ends it after the exit backup. Without an exit
 * backup to run, "备份退出" is greyed and says so: it must not end the program
 * as if a backup had been made.
 */
class TfrmClose : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmClose(QWidget *parent = nullptr);

    /** The answer: true = close the program. */
    bool FisClose = true;

    /** The exit backup run by "备份退出"; without one that button is disabled. */
    void setExitBackup(std::function<void()> backup);

    static inline const QString NoExitBackup = QStringLiteral("退出备份尚未提供，请使用“直接退出”。");

protected:
    void FormCreate() override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void btnCloseClick();
    void btnExitClick();
    void btnBackupExitClick();

    std::function<void()> m_exitBackup;
    QToolButton *m_backupExit = nullptr;
    TfrmLayer::Guard m_layer;
};
