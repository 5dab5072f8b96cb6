#pragma once

#include "formbase.h"

/** TfrmAbout: the program's name, version and the maker's contacts. */
class TfrmAbout : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};
