#pragma once

#include "formbase.h"

#include <functional>

class QLineEdit;
class QPushButton;

/**
 * TfrmLockSys: the screen lock. It stays until the password typed at login is
 * given again (in any letter case) or the user leaves the program from it.
 * The password is typed unseen; Enter in its edit unlocks as "解锁" does.
 */
class TfrmLockSys : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmLockSys(QWidget *parent = nullptr);

    /** True once the dialog may close. */
    bool FIfLocal = false;

    /** How "退出系统" ends the program; by default the application's event loops end. */
    void setEndProgram(std::function<void()> endProgram) { m_endProgram = std::move(endProgram); }

public slots:
    void reject() override;

protected:
    void FormCreate() override;
    bool FormKeyPress(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void refuse();

    QLineEdit *m_edit = nullptr;
    QPushButton *m_unlock = nullptr;
    std::function<void()> m_endProgram;
};
