#pragma once

#include <QPointer>

class TfrmProcess;

/**
 * The wait cursor and the "下载数据" banner while a list reads the database;
 * both go again when the guard ends, also when the work throws.
 */
class WaitIndication
{
public:
    WaitIndication();
    ~WaitIndication();
    WaitIndication(const WaitIndication &) = delete;
    WaitIndication &operator=(const WaitIndication &) = delete;

private:
    QPointer<TfrmProcess> m_banner;
};
