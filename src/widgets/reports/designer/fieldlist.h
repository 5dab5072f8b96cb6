#pragma once

#include "reports/reportdata.h"

#include <QTreeWidget>

/**
 * The names a template can use: the fields of "主表" and "从表" with their
 * captions, the variables, and the functions. Each item carries the text it
 * inserts (Qt::UserRole), e.g. "[主表.客户名称]"; double click asks for it to be
 * inserted, dragging carries it to the page.
 */
class FieldList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FieldList(const ReportData &data, QWidget *parent = nullptr);

    /** The item inserting `text`, or null. */
    QTreeWidgetItem *findInsertText(const QString &text) const;

signals:
    void insertRequested(const QString &text);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
};
