#pragma once

#include <QWidget>

/**
 * TfrmProcess: the borderless pale-yellow banner shown while a slow database
 * step runs. Not modal; created for one step and freed afterwards.
 */
class TfrmProcess : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmProcess(QWidget *parent = nullptr);

    /** Shows a banner centred on the screen and lets pending events run. */
    static TfrmProcess *showBanner();
};
