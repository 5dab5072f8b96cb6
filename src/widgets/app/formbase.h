#pragma once

#include <QDialog>

/**
 * TfrmBase: the base of the program's windows (except the main window, the
 * login and the user-management windows). Enter moves the focus to the next
 * control and never closes the window; dialogs open centred on the main window,
 * whole on its screen.
 * The same class serves modal dialogs and pages hosted in the main window's tabs.
 */
class TfrmBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *parent = nullptr);

protected:
    /** Called first by every derived window's own set-up; nothing to do here. */
    virtual void FormCreate() {}
    /** The Enter rule; derived windows that need Enter handle it before calling this. */
    virtual bool FormKeyPress(QKeyEvent *event);

    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void watch(QObject *object);
    bool m_centred = false;
};
