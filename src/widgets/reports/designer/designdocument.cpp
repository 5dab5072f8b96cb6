/*
 * Holds the template being edited, the current selection and a QUndoStack whose commands each
 * store whole copies of the template before and after an edit. Edits build an altered copy of
 * m_tpl and hand it to change(), which pushes a DesignCommand. QUndoStack::push runs redo at once,
 * so the new template is installed through restore(). Drags instead call setLive for every step
 * and commitLive once at the end, so that push re-applies the template already shown. restore()
 * re-validates the selection after every undo and redo.
 */
#include "designdocument.h"

#include <QUndoCommand>
#include <cmath>

/** One edit as the templates before and after it. */
class DesignCommand : public QUndoCommand
{
public:
    // The command keeps a plain pointer to the document, whose stack owns it.
    DesignCommand(DesignDocument *doc, ReportTemplate before, ReportTemplate after, const QString &text)
        : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void undo() override { m_doc->restore(m_before); }
    void redo() override { m_doc->restore(m_after); }

private:
    DesignDocument *m_doc;
    ReportTemplate m_before;
    ReportTemplate m_after;
};

namespace {

/** Keeps lengths on the 0.01 mm the file format is read back with, so a move of 1 mm stays exactly 1 mm. */
double tidy(double mm)
{
    // Example: 10.004 becomes 10.0.
    return std::round(mm * 100.0) / 100.0;
}

}

DesignDocument::DesignDocument(const ReportTemplate &tpl, QObject *parent) : QObject(parent), m_tpl(tpl)
{
    // The stack starts clean, so isModified stays false until the first edit.
    m_undo.setClean();
}

// A band out of range gives the page selection. An object index past the end falls back to the
// band itself; negative indices are kept as they are.
DesignSelection DesignDocument::valid(DesignSelection selection) const
{
    if (selection.band < 0 || selection.band >= m_tpl.bands.size())
        return {};
    if (selection.object >= m_tpl.bands[selection.band].objects.size())
        selection.object = -1;
    return selection;
}

void DesignDocument::select(DesignSelection selection)
{
    selection = valid(selection);
    // No signal is sent when the selection does not change.
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

const ReportObject *DesignDocument::selectedObject() const
{
    if (!m_selection.isObject())
        return nullptr;
    return &m_tpl.bands[m_selection.band].objects[m_selection.object];
}

const ReportBand *DesignDocument::selectedBand() const
{
    // This relies on the selection's band being in range, which select() and restore() keep
    // through valid().
    return m_selection.band >= 0 ? &m_tpl.bands[m_selection.band] : nullptr;
}

void DesignDocument::change(const ReportTemplate &after, const QString &text)
{
    // An edit that leaves the template equal pushes no undo step.
    if (after == m_tpl)
        return;
    // The push calls redo, which is what actually sets m_tpl.
    m_undo.push(new DesignCommand(this, m_tpl, after, text));
}

void DesignDocument::setLive(const ReportTemplate &tpl)
{
    // Neither the undo stack nor the selection is touched here.
    m_tpl = tpl;
    emit changed();
}

void DesignDocument::commitLive(const ReportTemplate &before, const QString &text)
{
    if (before == m_tpl)
        return;
    // The step runs from the pre-drag copy to the template already shown; the push's redo just
    // sets the same template again.
    m_undo.push(new DesignCommand(this, before, m_tpl, text));
}

void DesignDocument::restore(const ReportTemplate &tpl)
{
    m_tpl = tpl;
    const DesignSelection kept = valid(m_selection);   // the restored template may lack the selected object
    // selectionChanged is emitted only when validation had to change the selection.
    const bool moved = !(kept == m_selection);
    m_selection = kept;
    emit changed();
    if (moved)
        emit selectionChanged();
}

void DesignDocument::moveObject(ReportObject &object, double dx, double dy)
{
    if (object.type == ReportObjectType::Line) {
        object.from = QPointF(tidy(object.from.x() + dx), tidy(object.from.y() + dy));
        object.to = QPointF(tidy(object.to.x() + dx), tidy(object.to.y() + dy));
    } else {
        object.rect.moveTo(tidy(object.rect.x() + dx), tidy(object.rect.y() + dy));
    }
}

QPointF DesignDocument::limitMove(const ReportObject &object, QSizeF area, double dx, double dy)
{
    const QRectF box = object.type == ReportObjectType::Line ? QRectF(object.from, object.to).normalized() : object.rect;
    // An object already outside may still move back, never further out.
    dx = std::clamp(dx, std::min(0.0, -box.left()), std::max(0.0, area.width() - box.right()));
    dy = std::clamp(dy, std::min(0.0, -box.top()), std::max(0.0, area.height() - box.bottom()));
    return QPointF(tidy(dx), tidy(dy));
}

QSizeF DesignDocument::bandArea(int band) const
{
    // A band out of range has height 0.
    return QSizeF(m_tpl.printableRect().width(), band >= 0 && band < m_tpl.bands.size() ? m_tpl.bands[band].height : 0);
}

void DesignDocument::moveSelection(double dx, double dy)
{
    if (!m_selection.isObject())
        return;
    ReportTemplate after = m_tpl;
    ReportObject &object = after.bands[m_selection.band].objects[m_selection.object];
    const QPointF d = limitMove(object, bandArea(m_selection.band), dx, dy);
    moveObject(object, d.x(), d.y());
    change(after, tr("移动"));
}

void DesignDocument::addObject(int band, const ReportObject &object, const QString &text)
{
    if (band < 0 || band >= m_tpl.bands.size())
        return;
    ReportTemplate after = m_tpl;
    after.bands[band].objects.append(object);
    change(after, text);
    // The new object is the band's last one.
    select({band, int(after.bands[band].objects.size()) - 1});
}

void DesignDocument::insertField(int band, const QString &expression, QPointF at)
{
    if (band < 0 || band >= m_tpl.bands.size())
        return;
    const ReportBand &b = m_tpl.bands[band];
    ReportObject object;
    object.type = ReportObjectType::Text;
    // The default field box is 30 by 6 mm, shrunk to fit the band, and its position is clamped so
    // it lies inside.
    const double height = std::min(6.0, b.height);
    const double width = std::min(30.0, bandArea(band).width());
    const double x = std::clamp(at.x(), 0.0, std::max(0.0, bandArea(band).width() - width));
    const double y = std::clamp(at.y(), 0.0, std::max(0.0, b.height - height));
    object.rect = QRectF(tidy(x), tidy(y), tidy(width), tidy(height));
    object.value = expression;
    addObject(band, object, tr("插入字段"));
}

int DesignDocument::insertionBand(const QString &expression) const
{
    if (m_selection.band >= 0)
        return m_selection.band;
    // Fields naming "从表." go to the detail band unless they contain "SUM(", which sends them to
    // the master band. The search order is the preferred type, then Master, then Title, then band
    // 0, and -1 when there are no bands.
    const bool detail = expression.contains(QStringLiteral("从表.")) && !expression.contains(QStringLiteral("SUM("));
    for (ReportBandType type : {detail ? ReportBandType::Detail : ReportBandType::Master, ReportBandType::Master,
                                ReportBandType::Title}) {
        for (int i = 0; i < m_tpl.bands.size(); ++i)
            if (m_tpl.bands[i].type == type)
                return i;
    }
    return m_tpl.bands.isEmpty() ? -1 : 0;
}

void DesignDocument::deleteSelection()
{
    if (!m_selection.isObject())
        return;
    ReportTemplate after = m_tpl;
    const DesignSelection sel = m_selection;
    after.bands[sel.band].objects.removeAt(sel.object);
    // The object index is cleared before the removal is applied, so the selection never refers to
    // the removed object.
    select({sel.band, -1});
    change(after, tr("删除"));
}
