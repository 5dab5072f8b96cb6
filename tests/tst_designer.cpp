/*
 * Drives the report designer dialog end to end with synthetic mouse, key, drop and signal events
 * on its canvas, property panel and field list. The Fixture seeds a program home, loads the
 * shipment template, and opens a designer on it with sample print data at a fixed zoom. Most tests
 * compare the design document's template with an expected copy built from the template as opened.
 * Many go on to save, read the file back, lay it out with the report engine, and undo back to the
 * start. The close tests call the modal design entry point, act inside its event loop from a
 * zero-delay timer, and let a MessageRecorder answer and count the message boxes.
 */
#include "app/appcontext.h"
#include "app/programhome.h"
#include "messagerecorder.h"
#include "reports/designer/designcanvas.h"
#include "reports/designer/designdocument.h"
#include "reports/designer/designer.h"
#include "reports/designer/fieldlist.h"
#include "reports/designer/propertypanel.h"
#include "reports/printdata.h"
#include "reports/reportengine.h"
#include "reports/reporttemplates.h"
#include "reports/templateformat.h"
#include "testhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <memory>

namespace {

// Name of the template every test opens; it is also the file name under Reports/ that file() and
// the close tests read.
const QString Shipment = QStringLiteral("销售出货");
// Exact value of the text object that the move, edit and delete tests work on; findObject matches
// it in full, so any change to that text in the seeded template breaks every lookup.
const QString CustomerText = QStringLiteral("客户：[主表.客户名称]");

// Scans the bands in order, and the objects of each band in order, and returns the first object
// whose value equals value exactly; when nothing matches it returns a default selection, which
// callers detect with isObject().
DesignSelection findObject(const ReportTemplate &t, const QString &value)
{
    for (int b = 0; b < t.bands.size(); ++b)
        for (int i = 0; i < t.bands[b].objects.size(); ++i)
            if (t.bands[b].objects[i].value == value)
                return {b, i};
    return {};
}

// Returns the index of the first band of the given type, or -1 when no band has that type.
int bandIndex(const ReportTemplate &t, ReportBandType type)
{
    for (int b = 0; b < t.bands.size(); ++b)
        if (t.bands[b].type == type)
            return b;
    return -1;
}

/** The laid-out rectangle of the first item printing `prefix` on page 1. */
QRectF laidOut(const ReportTemplate &t, const ReportData &data, const QString &prefix)
{
    // Lays out the whole template with the data and looks only at the first page; value(0) gives
    // an empty page when the layout has no pages, and the loop then finds nothing.
    const ReportDocument doc = ReportEngine::layout(t, data);
    for (const ReportItem &item : doc.pages.value(0).items)
        if (item.text.startsWith(prefix))
            return item.rect;
    // A null rectangle, which isValid() rejects; moveSaveAndLayout checks this before comparing
    // printed positions.
    return {};
}

/** A program home with the default templates and a designer on the shipment template. */
struct Fixture
{
    // Program home directory that the fixture seeds, the designer saves into and file() reads
    // back.
    TestHome home;
    ReportData data;
    // The template as loaded before any edit; tests build their expected templates from copies of
    // it.
    ReportTemplate original;
    // Declared last, so it is destroyed first, before the template, the data and the home it was
    // opened on.
    std::unique_ptr<TfrmDesigner> designer;

    Fixture()
    {
        // Must come before the load below, because the shipment template only exists once the
        // defaults are seeded.
        ProgramHome::seedDefaults(home.path());
        AppContext ctx;
        data = PrintData::sample(btSXCH, 3, ctx);
        original = ReportTemplates::load(home.path(), Shipment);
        // The designer opens on the same template and data that the tests keep in original and
        // data, so expected values can be computed from those fields.
        designer = std::make_unique<TfrmDesigner>(home.path(), Shipment, original, data);
        designer->canvas()->setZoom(4);   // whole pixels per millimetre: drags land on exact lengths
        // Showing the dialog gives the canvas its geometry, which objectRect, bandRect and the
        // synthetic mouse events depend on.
        designer->show();
    }
    DesignDocument *doc() const { return designer->document(); }
    // Raw bytes of the saved template file; tests compare them before and after to show that a
    // refused save wrote nothing.
    QByteArray file() const { return home.readFile(QStringLiteral("Reports/") + Shipment + TemplateFormat::Suffix); }
    // Widget pixel at the centre of the object's drawn rectangle; clicking there selects the
    // object, and a press there starts a move rather than a resize.
    QPoint centre(DesignSelection s) const { return designer->canvas()->objectRect(s.band, s.object).center().toPoint(); }
};

}

class TestDesigner : public QObject
{
    Q_OBJECT
private slots:
    void moveSaveAndLayout_data();
    void moveSaveAndLayout();
    void propertyEdits_data();
    void propertyEdits();
    void insertFromFieldList();
    void dropFieldOnBand();
    void deleteAndUndo();
    void bandHeightByDrag();
    void movesStopAtBandEdges();
    void saveRefusesUnsoundTemplate();
    void previewFollowsEdits();
    void closeAsksToSave_data();
    void closeAsksToSave();
    void closeStaysOpenWhenSaveFails();
    void missingTemplateIsReported();
};

void TestDesigner::moveSaveAndLayout_data()
{
    QTest::addColumn<QString>("gesture");
    // Row names list the gestures; the gesture string is either a special word or space-separated
    // arrow keys with an optional shift- prefix.
    QTest::addColumn<QRectF>("change");   // dx, dy, dw, dh in millimetres
    QTest::newRow("right arrow") << "right" << QRectF(1, 0, 0, 0);
    QTest::newRow("down arrow") << "down" << QRectF(0, 1, 0, 0);
    // Shift makes an arrow step 0.1 mm instead of 1 mm.
    QTest::newRow("shift right arrow") << "shift-right" << QRectF(0.1, 0, 0, 0);
    QTest::newRow("shift up arrow") << "shift-up" << QRectF(0, -0.1, 0, 0);
    // Right, right, down, left nets one millimetre right and one down.
    QTest::newRow("three arrows") << "right right down left" << QRectF(1, 1, 0, 0);
    // The drag covers 12 by 2 pixels, which at 4 pixels per millimetre is 3 mm by 0.5 mm.
    QTest::newRow("mouse drag") << "drag" << QRectF(3, 0.5, 0, 0);
    // Dragging the bottom-right handle by 8 pixels right and 4 up widens the object by 2 mm and
    // lowers its height by 1 mm without moving its top-left corner.
    QTest::newRow("resize handle") << "resize" << QRectF(0, 0, 2, -1);
}

void TestDesigner::moveSaveAndLayout()
{
    QFETCH(QString, gesture);
    QFETCH(QRectF, change);
    Fixture f;
    const DesignSelection target = findObject(f.original, CustomerText);
    QVERIFY(target.isObject());
    // Rectangle in template millimetres; expected is derived from it and the row's change.
    const QRectF before = f.original.bands[target.band].objects[target.object].rect;

    DesignCanvas *canvas = f.designer->canvas();
    // A click at the centre selects the object; the next two checks prove the click only selected
    // it.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, f.centre(target));
    QCOMPARE(f.doc()->selection(), target);
    QVERIFY(!f.doc()->isModified());   // a click alone changes nothing

    if (gesture == QLatin1String("drag")) {
        const QPoint from = f.centre(target);
        const QPoint to = from + QPoint(12, 2);   // 3 mm and 0.5 mm at 4 pixels each
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        // The drag passes through an intermediate point before it ends; only the total
        // displacement from press to release is checked.
        QTest::mouseMove(canvas, from + QPoint(6, 1));
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    } else if (gesture == QLatin1String("resize")) {
        // The resize handle is grabbed at the exact bottom-right corner of the object's drawn
        // rectangle.
        const QPoint corner = canvas->objectRect(target.band, target.object).bottomRight().toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
        QTest::mouseMove(canvas, corner + QPoint(8, -4));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(8, -4));
    } else {
        for (const QString &key : gesture.split(QLatin1Char(' '))) {
            // A shift- prefix on a key name adds the Shift modifier.
            const Qt::KeyboardModifiers mods = key.startsWith(QLatin1String("shift-")) ? Qt::ShiftModifier : Qt::NoModifier;
            // key is a const reference, so a copy is made before remove, which changes the string
            // in place.
            const QString k = QString(key).remove(QStringLiteral("shift-"));
            // Any name other than right, left or up falls through to Key_Down.
            const Qt::Key code = k == QLatin1String("right") ? Qt::Key_Right
                               : k == QLatin1String("left")  ? Qt::Key_Left
                               : k == QLatin1String("up")    ? Qt::Key_Up
                                                             : Qt::Key_Down;
            QTest::keyClick(canvas, code, mods);
        }
    }

    // Example: the resize row adds 2 mm to the width and -1 mm to the height and leaves x and y
    // unchanged.
    const QRectF expected(before.x() + change.x(), before.y() + change.y(), before.width() + change.width(),
                          before.height() + change.height());
    QCOMPARE(f.doc()->tpl().bands[target.band].objects[target.object].rect, expected);
    QVERIFY(f.doc()->isModified());

    // Saved, read back, laid out: the printed text moves by exactly the same amount.
    MessageRecorder messages;
    // Save must succeed without any message box; the recorder only counts messages raised while it
    // exists.
    QVERIFY(f.designer->save());
    QCOMPARE(messages.count(), 0);
    // Reads the file from disk, so the check covers the file format as well as the in-memory edit.
    const ReportTemplate reread = ReportTemplates::load(f.home.path(), Shipment);
    QCOMPARE(reread.bands[target.band].objects[target.object].rect, expected);
    // Both layouts use the same sample data, and each finds the first page-one item whose printed
    // text starts with the customer prefix.
    const QRectF printedBefore = laidOut(f.original, f.data, QStringLiteral("客户："));
    const QRectF printedAfter = laidOut(reread, f.data, QStringLiteral("客户："));
    QVERIFY(printedBefore.isValid());
    // The engine prints the item at the template position, so the printed offsets must equal the
    // template change exactly; printed height is not compared.
    QCOMPARE(printedAfter.x() - printedBefore.x(), change.x());
    QCOMPARE(printedAfter.y() - printedBefore.y(), change.y());
    QCOMPARE(printedAfter.width() - printedBefore.width(), change.width());
    // Everything else stays where it was.
    ReportTemplate rest = reread;
    rest.bands[target.band].objects[target.object].rect = before;
    QCOMPARE(rest, f.original);

    // Undo all the way back restores the template as opened.
    while (f.doc()->undoStack()->canUndo())
        f.doc()->undoStack()->undo();
    QCOMPARE(f.doc()->tpl(), f.original);
    // Redo after a full undo reapplies the first step, so the template differs from the original
    // again.
    f.doc()->undoStack()->redo();
    QVERIFY(!(f.doc()->tpl() == f.original));
}

void TestDesigner::propertyEdits_data()
{
    // Each row is the object name of one property panel widget; propertyEdits uses it both to
    // choose the selection and to find the widget.
    QTest::addColumn<QString>("edit");
    QTest::newRow("x") << "spX";
    QTest::newRow("width") << "spWidth";
    QTest::newRow("text") << "edValue";
    QTest::newRow("bold") << "chkBold";
    QTest::newRow("font size") << "spFontSize";
    QTest::newRow("alignment") << "cbHAlign";
    QTest::newRow("wrap") << "chkWrap";
    QTest::newRow("left border") << "chkBorderLeft";
    QTest::newRow("band height") << "spBandHeight";
    QTest::newRow("detail rows") << "edRows";
    QTest::newRow("left margin") << "spMarginLeft";
    QTest::newRow("offset") << "spOffsetX";
    QTest::newRow("orientation") << "cbOrientation";
    QTest::newRow("paper") << "cbPaper";
}

void TestDesigner::propertyEdits()
{
    QFETCH(QString, edit);
    Fixture f;
    const DesignSelection target = findObject(f.original, CustomerText);
    // Index of the detail band, the target of the band-property rows.
    const int detail = bandIndex(f.original, ReportBandType::Detail);
    PropertyPanel *panel = f.designer->propertyPanel();
    ReportTemplate expected = f.original;
    // Reference into expected, so each edit of o below updates the expected template directly.
    ReportObject &o = expected.bands[target.band].objects[target.object];

    // Band properties need a band selection (object index -1), page properties need an empty
    // selection, and every other row edits the selected object.
    if (edit == QLatin1String("spBandHeight") || edit == QLatin1String("edRows"))
        f.doc()->select({detail, -1});
    else if (edit.startsWith(QLatin1String("spMargin")) || edit.startsWith(QLatin1String("spOffset"))
             || edit.startsWith(QLatin1String("cbOrientation")) || edit == QLatin1String("cbPaper"))
        f.doc()->select({});
    else
        f.doc()->select(target);

    if (edit == QLatin1String("spX")) {
        // Setting the value is enough for the panel to apply it to the document; the expected
        // rectangle is moved by the same 3 mm.
        panel->findChild<QDoubleSpinBox *>(edit)->setValue(o.rect.x() + 3);
        o.rect.moveLeft(o.rect.x() + 3);
    } else if (edit == QLatin1String("spWidth")) {
        panel->findChild<QDoubleSpinBox *>(edit)->setValue(50.5);
        o.rect.setWidth(50.5);
    } else if (edit == QLatin1String("edValue")) {
        auto *line = panel->findChild<QLineEdit *>(edit);
        line->setText(QStringLiteral("买方：[主表.客户名称]"));
        // setText does not emit editingFinished, so the test emits it to make the panel apply the
        // typed text.
        emit line->editingFinished();
        o.value = QStringLiteral("买方：[主表.客户名称]");
    } else if (edit == QLatin1String("chkBold")) {
        panel->findChild<QCheckBox *>(edit)->setChecked(!o.bold);
        o.bold = !o.bold;
    } else if (edit == QLatin1String("spFontSize")) {
        panel->findChild<QDoubleSpinBox *>(edit)->setValue(14);
        o.fontSize = 14;
    } else if (edit == QLatin1String("cbHAlign")) {
        // The combo index is stored as the alignment value unchanged: index 2 becomes hAlign 2.
        panel->findChild<QComboBox *>(edit)->setCurrentIndex(2);
        o.hAlign = 2;
    } else if (edit == QLatin1String("chkWrap")) {
        panel->findChild<QCheckBox *>(edit)->setChecked(!o.wrap);
        o.wrap = !o.wrap;
    } else if (edit == QLatin1String("chkBorderLeft")) {
        panel->findChild<QCheckBox *>(edit)->setChecked(true);
        // Ticking the box adds the Left flag to whatever borders the object already has.
        o.borders |= ReportBorder::Left;
    } else if (edit == QLatin1String("spBandHeight")) {
        panel->findChild<QDoubleSpinBox *>(edit)->setValue(expected.bands[detail].height + 2.5);
        expected.bands[detail].height += 2.5;
    } else if (edit == QLatin1String("edRows")) {
        auto *line = panel->findChild<QLineEdit *>(edit);
        line->setText(QStringLiteral("SumRow + 2"));
        emit line->editingFinished();
        // The rows expression is stored as typed, without evaluation.
        expected.bands[detail].rows = QStringLiteral("SumRow + 2");
    } else if (edit == QLatin1String("spMarginLeft")) {
        panel->findChild<QDoubleSpinBox *>(edit)->setValue(18);
        expected.margins.setLeft(18);
    } else if (edit == QLatin1String("spOffsetX")) {
        // A negative offset is accepted and stored as given.
        panel->findChild<QDoubleSpinBox *>(edit)->setValue(-1.5);
        expected.offset.setX(-1.5);
    } else if (edit == QLatin1String("cbOrientation")) {
        // Index 1 of the orientation combo is landscape.
        panel->findChild<QComboBox *>(edit)->setCurrentIndex(1);
        expected.landscape = true;
    } else if (edit == QLatin1String("cbPaper")) {
        auto *box = panel->findChild<QComboBox *>(edit);
        const int b5 = box->findText(QStringLiteral("B5"));
        // The paper list must contain B5 at a position other than the first.
        QVERIFY(b5 > 0);
        box->setCurrentIndex(b5);
        // setCurrentIndex emits no activated signal, so it is emitted by hand like a user's
        // choice; the expected paper size is then looked up from the same paper name.
        emit box->activated(b5);
        expected.paper = QStringLiteral("B5");
        expected.paperSize = ReportPapers::sizeOf(QStringLiteral("B5"));
    }

    QCOMPARE(f.doc()->tpl(), expected);
    // Each row must push exactly one undo command for its one edit.
    QCOMPARE(f.doc()->undoStack()->count(), 1);   // one edit, one undo step
    f.doc()->undoStack()->undo();
    QCOMPARE(f.doc()->tpl(), f.original);
    // The panel shows the restored value again, and showing it records nothing.
    QCOMPARE(f.doc()->undoStack()->count(), 1);
    if (edit == QLatin1String("spX"))
        QCOMPARE(panel->findChild<QDoubleSpinBox *>(edit)->value(), f.original.bands[target.band].objects[target.object].rect.x());
}

void TestDesigner::insertFromFieldList()
{
    Fixture f;
    FieldList *fields = f.designer->fieldList();
    const int master = bandIndex(f.original, ReportBandType::Master);
    const int detail = bandIndex(f.original, ReportBandType::Detail);

    // A "主表" field goes into the band the user selected.
    const QString customer = QStringLiteral("[主表.客户名称]");
    // Looks up the tree item that inserts this exact expression.
    QTreeWidgetItem *item = fields->findInsertText(customer);
    QVERIFY(item);
    f.doc()->select({master, -1});
    // A double-click inserts the item's expression into the selected band.
    emit fields->itemDoubleClicked(item, 0);
    const ReportBand &m = f.doc()->tpl().bands[master];
    QCOMPARE(m.objects.size(), f.original.bands[master].objects.size() + 1);
    QCOMPARE(m.objects.last().type, ReportObjectType::Text);
    QCOMPARE(m.objects.last().value, customer);
    // The new object lies within the band's height.
    QVERIFY(m.objects.last().rect.bottom() <= m.height);
    // The inserted object becomes the selection: the last object of the master band.
    QCOMPARE(f.doc()->selection(), (DesignSelection{master, int(m.objects.size()) - 1}));

    // Nothing selected: a "从表" field goes to the detail band; the template still fills without problems.
    f.doc()->select({});
    QTreeWidgetItem *detailItem = nullptr;
    // Walks the whole field tree and stops at the first item whose stored expression starts with
    // the detail-table prefix.
    for (QTreeWidgetItemIterator it(fields); *it && !detailItem; ++it)
        if ((*it)->data(0, Qt::UserRole).toString().startsWith(QStringLiteral("[从表.")))
            detailItem = *it;
    QVERIFY(detailItem);
    emit fields->itemDoubleClicked(detailItem, 0);
    // With nothing selected, the detail field is appended to the detail band.
    QCOMPARE(f.doc()->tpl().bands[detail].objects.last().value, detailItem->data(0, Qt::UserRole).toString());
    // The report engine finds no problem with the template and data after both inserts.
    QCOMPARE(ReportEngine::check(f.doc()->tpl(), f.data), QStringList());

    // Every field and variable the list offers is known to the data.
    ReportTemplate probe = f.original;
    for (QTreeWidgetItemIterator it(fields); *it; ++it) {
        const QString text = (*it)->data(0, Qt::UserRole).toString();
        // Items without stored text and texts containing "Line" are skipped; every other offered
        // text becomes a 10 by 4 mm object in the detail band.
        if (text.isEmpty() || text.contains(QStringLiteral("Line")))
            continue;
        ReportObject o;
        o.rect = QRectF(0, 0, 10, 4);
        o.value = text;
        probe.bands[detail].objects.append(o);
    }
    // An empty problem list proves the sample data knows every field and variable the list offers.
    QCOMPARE(ReportEngine::check(probe, f.data), QStringList());

    // Two undos remove the two inserts and give back the template as opened.
    f.doc()->undoStack()->undo();
    f.doc()->undoStack()->undo();
    QCOMPARE(f.doc()->tpl(), f.original);
}

void TestDesigner::dropFieldOnBand()
{
    Fixture f;
    const int master = bandIndex(f.original, ReportBandType::Master);
    DesignCanvas *canvas = f.designer->canvas();
    const QString expression = QStringLiteral("[主表.单据编号]");
    // The drop event does not take ownership of the mime data, so the test deletes it at the end.
    auto *mime = new QMimeData;
    // The payload is the expression in UTF-8 under the canvas's own field mime type.
    mime->setData(DesignCanvas::fieldMimeType(), expression.toUtf8());
    // Converts a point in master-band millimetres, 20 mm across and 3 mm down, to canvas widget
    // coordinates.
    const QPointF at = canvas->toWidget(master, QPointF(20, 3));
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the widget: the application delivers drops only to the target of a real drag.
    static_cast<QObject *>(canvas)->event(&drop);
    QVERIFY(drop.isAccepted());
    const ReportObject &o = f.doc()->tpl().bands[master].objects.last();
    QCOMPARE(o.value, expression);
    // The new object's top-left corner lands exactly on the band point under the drop.
    QCOMPARE(o.rect.topLeft(), QPointF(20, 3));
    delete mime;
}

void TestDesigner::deleteAndUndo()
{
    Fixture f;
    const DesignSelection target = findObject(f.original, CustomerText);
    QTest::mouseClick(f.designer->canvas(), Qt::LeftButton, {}, f.centre(target));
    // Delete removes the selected object; the lookup afterwards must no longer find it.
    QTest::keyClick(f.designer->canvas(), Qt::Key_Delete);
    QVERIFY(!findObject(f.doc()->tpl(), CustomerText).isObject());
    f.doc()->undoStack()->undo();
    QCOMPARE(f.doc()->tpl(), f.original);

    // Adding each kind of object lands inside the selected band.
    const int master = bandIndex(f.original, ReportBandType::Master);
    // The band is reselected before each add so that every object type goes into the master band
    // whatever the previous add selected.
    for (ReportObjectType type : {ReportObjectType::Text, ReportObjectType::Line, ReportObjectType::Rect}) {
        f.doc()->select({master, -1});
        f.designer->addObject(type);
        QCOMPARE(f.doc()->tpl().bands[master].objects.last().type, type);
    }
    // Validation of the template with all three new objects reports no problems.
    QCOMPARE(TemplateFormat::validate(f.doc()->tpl()), QStringList());
}

void TestDesigner::bandHeightByDrag()
{
    Fixture f;
    const int master = bandIndex(f.original, ReportBandType::Master);
    const int detail = bandIndex(f.original, ReportBandType::Detail);
    DesignCanvas *canvas = f.designer->canvas();
    // Widget rectangles of the two bands before the drag; the second is used to check that the
    // detail band moved.
    const QRectF strip = canvas->bandRect(master);
    const QRectF below = canvas->bandRect(detail);
    // The lower edge of the band's name in the gutter.
    const QPoint edge(10, int(strip.bottom()));
    QTest::mousePress(canvas, Qt::LeftButton, {}, edge);
    // A 10-pixel drag down is 2.5 mm at the fixture's zoom of 4 pixels per millimetre.
    QTest::mouseMove(canvas, edge + QPoint(0, 10));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, edge + QPoint(0, 10));
    QCOMPARE(f.doc()->tpl().bands[master].height, f.original.bands[master].height + 2.5);
    // The whole drag is one undo step, whatever the number of mouse moves.
    QCOMPARE(f.doc()->undoStack()->count(), 1);
    // The bands below move down with it.
    QCOMPARE(canvas->bandRect(detail).top(), below.top() + 10);
    f.doc()->undoStack()->undo();
    QCOMPARE(f.doc()->tpl(), f.original);
}

void TestDesigner::movesStopAtBandEdges()
{
    Fixture f;
    const DesignSelection target = findObject(f.original, CustomerText);
    const QRectF start = f.original.bands[target.band].objects[target.object].rect;
    QCOMPARE(start.topLeft(), QPointF(0, 0.5));   // the fixture: at the band's left edge, 0.5 mm from its top
    DesignCanvas *canvas = f.designer->canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, f.centre(target));

    // Left at x 0 cannot move the object, and the document records no command for the non-move.
    QTest::keyClick(canvas, Qt::Key_Left);
    QCOMPARE(f.doc()->tpl(), f.original);
    QCOMPARE(f.doc()->undoStack()->count(), 0);   // nothing moved, nothing to undo
    // Eight 0.1 mm steps up from 0.5 mm: five reach the band's top and the other three stop there.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(canvas, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(f.doc()->tpl().bands[target.band].objects[target.object].rect.topLeft(), QPointF(0, 0));

    const QPoint from = f.centre(target);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // 2000 pixels is 500 mm, far beyond the page, so the move stops where the object's right edge
    // meets the printable width.
    QTest::mouseMove(canvas, from + QPoint(2000, 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(2000, 0));
    const double width = f.original.printableRect().width();
    QCOMPARE(f.doc()->tpl().bands[target.band].objects[target.object].rect.right(), width);

    MessageRecorder messages;
    // Positions reached by clamping are sound, so saving them raises no message.
    QVERIFY(f.designer->save());
    QCOMPARE(messages.count(), 0);
}

void TestDesigner::saveRefusesUnsoundTemplate()
{
    Fixture f;
    const QByteArray before = f.file();
    const DesignSelection target = findObject(f.original, CustomerText);
    f.doc()->select(target);
    // Typed in below its band: the file would not read back.
    f.designer->propertyPanel()->findChild<QDoubleSpinBox *>(QStringLiteral("spY"))->setValue(f.original.bands[target.band].height + 5);
    MessageRecorder messages;
    // The refused save returns false and shows exactly one warning whose text contains the
    // not-saved marker.
    QVERIFY(!f.designer->save());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, MessageBoxSeam::Kind::Warning);
    QVERIFY(messages.lastText().contains(QStringLiteral("未保存")));
    // The file bytes are unchanged, the designer reports no save, and the document keeps its
    // modified state.
    QCOMPARE(f.file(), before);
    QVERIFY(!f.designer->saved());
    QVERIFY(f.doc()->isModified());
}

void TestDesigner::previewFollowsEdits()
{
    Fixture f;
    // Tab index 1 is the preview; the existing comment notes that opening it lays the template
    // out.
    f.designer->findChild<QTabWidget *>(QStringLiteral("tabDesigner"))->setCurrentIndex(1);   // opening the tab lays out
    const QImage first = f.designer->previewImage();
    QVERIFY(!first.isNull());
    QVERIFY(f.designer->previewProblems().isEmpty());

    f.doc()->select(findObject(f.original, CustomerText));
    // Moves the selected object 10 template units right; refreshPreview then has to produce a
    // different image.
    f.doc()->moveSelection(10, 0);
    f.designer->refreshPreview();
    QVERIFY(!f.designer->previewImage().isNull());
    QVERIFY(f.designer->previewImage() != first);

    ReportTemplate broken = f.doc()->tpl();
    // Points the master band's first object at a field the sample data lacks.
    broken.bands[bandIndex(broken, ReportBandType::Master)].objects[0].value = QStringLiteral("[主表.没有的字段]");
    // change replaces the whole template in the document; the second argument is a label.
    f.doc()->change(broken, QStringLiteral("x"));
    f.designer->refreshPreview();
    // With problems the preview image is null, and the problem texts name the missing field.
    QVERIFY(f.designer->previewImage().isNull());
    QVERIFY(f.designer->previewProblems().contains(QStringLiteral("没有的字段")));
}

void TestDesigner::closeAsksToSave_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("no keeps the file") << false;
    QTest::newRow("yes saves") << true;
}

void TestDesigner::closeAsksToSave()
{
    QFETCH(bool, answer);
    TestHome home;
    ProgramHome::seedDefaults(home.path());
    const QString file = QStringLiteral("Reports/") + Shipment + TemplateFormat::Suffix;
    const QByteArray before = home.readFile(file);
    MessageRecorder messages;
    // Queues the answer the recorder gives to the next question, the ask-to-save question raised
    // on close.
    messages.answerNext(answer);
    bool driven = false;
    // A zero-delay timer fires once design() is running the dialog's modal loop, so the lambda
    // acts inside the open dialog; a failed QVERIFY returns only from the lambda, which is why the
    // driven flag is checked afterwards.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TfrmDesigner *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        DesignDocument *doc = dialog->document();
        doc->select(findObject(doc->tpl(), CustomerText));
        // moveSelection works in template units: the yes row checks that the saved x is exactly 3
        // more than before.
        doc->moveSelection(3, 0);
        // Closing a modified designer raises the save question.
        dialog->close();
        driven = true;
    });
    AppContext ctx;
    // Blocks until the dialog closes and returns whether the template was saved, which must equal
    // the answer given.
    const bool saved = TfrmDesigner::design(home.path(), Shipment, PrintData::sample(btSXCH, 2, ctx), nullptr);
    QVERIFY(driven);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, MessageBoxSeam::Kind::Question);
    QCOMPARE(messages.lastTitle(), QStringLiteral("系统询问"));
    QCOMPARE(saved, answer);
    if (answer) {
        const ReportTemplate reread = ReportTemplates::load(home.path(), Shipment);
        // The original is parsed from the bytes read before the dialog opened, because the file on
        // disk may have been overwritten.
        const ReportTemplate original = TemplateFormat::read(before, file);
        const DesignSelection s = findObject(original, CustomerText);
        QCOMPARE(reread.bands[s.band].objects[s.object].rect.x(), original.bands[s.band].objects[s.object].rect.x() + 3);
    } else {
        // Answering no leaves the file byte for byte as seeded.
        QCOMPARE(home.readFile(file), before);
    }
}

void TestDesigner::closeStaysOpenWhenSaveFails()
{
    TestHome home;
    ProgramHome::seedDefaults(home.path());
    const QString file = QStringLiteral("Reports/") + Shipment + TemplateFormat::Suffix;
    const QByteArray before = home.readFile(file);
    MessageRecorder messages;
    messages.answerNext(true);    // save? yes - but the template is unsound
    messages.answerNext(false);   // asked again on the second close: no
    bool stayedOpen = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TfrmDesigner *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        ReportTemplate t = dialog->document()->tpl();
        const DesignSelection s = findObject(t, CustomerText);
        // Moves the customer text 1 mm below the bottom of its band, which makes the template
        // unsound.
        t.bands[s.band].objects[s.object].rect.moveTop(t.bands[s.band].height + 1);
        dialog->document()->change(t, QStringLiteral("test"));
        // First close: the save question is answered yes, the save is refused with a warning, and
        // the dialog stays visible.
        dialog->close();
        stayedOpen = dialog->isVisible();
        // Second close: the question comes again, is answered no, and the dialog closes without
        // saving.
        dialog->close();
    });
    AppContext ctx;
    // design() returns false because nothing was saved, and the file keeps its seeded bytes.
    QVERIFY(!TfrmDesigner::design(home.path(), Shipment, PrintData::sample(btSXCH, 2, ctx), nullptr));
    QVERIFY(stayedOpen);
    QCOMPARE(messages.count(), 3);   // question, refusal, question
    QCOMPARE(messages.messages()[1].kind, MessageBoxSeam::Kind::Warning);
    QCOMPARE(home.readFile(file), before);
}

void TestDesigner::missingTemplateIsReported()
{
    // The home is not seeded, so no template file exists.
    TestHome home;
    MessageRecorder messages;
    AppContext ctx;
    // design() reports the unknown template with one error message and returns false without
    // leaving a modal dialog open.
    QVERIFY(!TfrmDesigner::design(home.path(), QStringLiteral("没有这个模板"), PrintData::sample(btSXCH, 1, ctx), nullptr));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, MessageBoxSeam::Kind::Error);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
