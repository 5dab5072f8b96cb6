#pragma once

#include <QDialog>

#include <functional>

class QApplication;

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

/**
 * The help pages: Help/<form name>.html in the home, one per window, and
 * Help/index.html. F1 in any window opens the page of the window in front, the
 * help menu the index. Every page is shown through one replaceable opener.
 */
namespace HelpPages {

/** Shows a help file; true when it could be handed to a viewer. */
using Opener = std::function<bool(const QString &file)>;

/** Replaces the opener (by default the desktop's viewer); returns the one it replaced. */
Opener setOpener(Opener opener);

/** The home's help folder, with a trailing slash. */
QString folder();
/** The table of contents. */
QString indexFile();

/**
 * A window's form name: its objectName when that names a form ("frmSXCH";
 * a leading "T" dropped), else its class name without the "T" ("TfrmEditCustom"
 * gives "frmEditCustom"); empty for widgets that are not forms.
 */
QString formName(const QWidget *widget);

/**
 * The page F1 shows when `widget` has the focus: that of the nearest form around
 * it, inside its own window, that has a page (in the main window, the page in
 * the current tab comes before the window's own); the index when none has one.
 */
QString pageFor(const QWidget *widget);

/** Hands `file` to the opener; a missing file is reported instead. */
bool open(const QString &file);

/** Makes F1 open pageFor(the focus widget) in every window of the application. Once per process. */
void installF1(QApplication &app);

}
