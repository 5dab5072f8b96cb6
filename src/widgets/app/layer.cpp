/*
 * cover creates at most one translucent child over the main window and wraps it in a move-only
 * Guard. current finds the layer again by name among the host's direct children. The layer follows
 * the host's resizes through an event filter.
 */
#include "layer.h"

#include "session.h"

#include <QEvent>
#include <QPainter>

namespace {
const QString LayerName = QStringLiteral("frmLayer");

QWidget *hostOf(QWidget *mainWindow)
{
    return mainWindow ? mainWindow : Session::mainWindow();
}
}

TfrmLayer::Guard &TfrmLayer::Guard::operator=(Guard &&other) noexcept
{
    if (this != &other) {
        // The layer this Guard held is released before it takes the other's.
        release();
        m_layer = other.m_layer;
        other.m_layer = nullptr;
    }
    return *this;
}

void TfrmLayer::Guard::release()
{
    if (m_layer) {
        // Hide at once: a deferred delete would leave the film up until the loop runs.
        m_layer->hide();
        m_layer->deleteLater();
        // Clearing the name hides the dying layer from current(), so cover can lay a new layer
        // before the deferred delete runs.
        m_layer->setObjectName(QString());
    }
    m_layer = nullptr;
}

TfrmLayer::TfrmLayer(QWidget *mainWindow)
    : QWidget(mainWindow)
{
    setObjectName(LayerName);
    setWindowTitle(LayerName);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(mainWindow->rect());
    mainWindow->installEventFilter(this);
}

TfrmLayer *TfrmLayer::current(QWidget *mainWindow)
{
    QWidget *host = hostOf(mainWindow);
    if (!host)
        return nullptr;
    return host->findChild<TfrmLayer *>(LayerName, Qt::FindDirectChildrenOnly);
}

TfrmLayer::Guard TfrmLayer::cover(QWidget *mainWindow)
{
    QWidget *host = hostOf(mainWindow);
    // The host is already covered, so the empty Guard owns nothing and only the first opener's
    // Guard removes the film.
    if (!host || current(host))
        return Guard();
    auto *layer = new TfrmLayer(host);
    layer->raise();
    layer->show();
    return Guard(layer);
}

void TfrmLayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, Opacity));
}

bool TfrmLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
