#pragma once

#include "reports/reporttemplate.h"

#include <QObject>
#include <QUndoStack>

/** What the designer has selected: an object, a band (object -1) or the page (band -1). */
struct DesignSelection
{
    int band = -1;
    int object = -1;

    bool isObject() const { return band >= 0 && object >= 0; }
    bool isBand() const { return band >= 0 && object < 0; }
    bool operator==(const DesignSelection &o) const = default;
};

/**
 * The template being designed, with its undo history and the selection.
 * Every change goes through change() as a snapshot pair, so undo restores
 * exactly what was there, whatever the kind of edit.
 */
class DesignDocument : public QObject
{
    Q_OBJECT
public:
    explicit DesignDocument(const ReportTemplate &tpl, QObject *parent = nullptr);

    const ReportTemplate &tpl() const { return m_tpl; }
    QUndoStack *undoStack() { return &m_undo; }
    bool isModified() const { return !m_undo.isClean(); }
    void setSaved() { m_undo.setClean(); }

    DesignSelection selection() const { return m_selection; }
    void select(DesignSelection selection);
    /** The selected object, or null. */
    const ReportObject *selectedObject() const;
    /** The selected band, or the band of the selected object; null for the page. */
    const ReportBand *selectedBand() const;

    /** Records the change from the current template to `after` as one undo step. */
    void change(const ReportTemplate &after, const QString &text);
    /** Shows `tpl` without recording it: the steps of a mouse drag. */
    void setLive(const ReportTemplate &tpl);
    /** Ends a drag: one undo step from `before` to the current template (none when nothing moved). */
    void commitLive(const ReportTemplate &before, const QString &text);

    /** Moves the selected object by `dx`, `dy` millimetres (one undo step). */
    void moveSelection(double dx, double dy);
    /** Adds an object to band `band` and selects it. */
    void addObject(int band, const ReportObject &object, const QString &text);
    /** Adds a text object showing `expression` ("[主表.客户名称]") at `at` (band millimetres). */
    void insertField(int band, const QString &expression, QPointF at);
    void deleteSelection();

    /** Band objects move by shifting their rect or their two line ends. */
    static void moveObject(ReportObject &object, double dx, double dy);
    /**
     * The part of a move by (dx, dy) that keeps the object inside `area` (the
     * printable width by the band height): moves never carry an object out of
     * its band, where the template could not be saved.
     */
    static QPointF limitMove(const ReportObject &object, QSizeF area, double dx, double dy);
    /** The printable width by the height of band `band`. */
    QSizeF bandArea(int band) const;
    /** The band to insert into: the selected one, else the detail band for "从表" fields, else the master band. */
    int insertionBand(const QString &expression) const;

signals:
    void changed();
    void selectionChanged();

private:
    friend class DesignCommand;
    void restore(const ReportTemplate &tpl);
    DesignSelection valid(DesignSelection selection) const;

    ReportTemplate m_tpl;
    QUndoStack m_undo;
    DesignSelection m_selection;
};
