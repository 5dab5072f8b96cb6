#pragma once

#include "formbase.h"
#include "layer.h"

#include <functional>

class QToolButton;

/**
 * TfrmClose: the exit dialog the main window asks before it closes. "X" and
 * Escape keep the program running; "直接退出" and every other way of closing
 * the dialog end it; "备份退出" ends it after the exit backup.
 */
class TfrmClose : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmClose(QWidget *parent = nullptr);

    /** The answer: true = close the program. */
    bool FisClose = true;

    /** The exit backup run by "备份退出"; without one that button exits directly. */
    void setExitBackup(std::function<void()> backup) { m_exitBackup = std::move(backup); }

protected:
    void FormCreate() override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void btnCloseClick();
    void btnExitClick();
    void btnBackupExitClick();

    std::function<void()> m_exitBackup;
    TfrmLayer::Guard m_layer;
};
