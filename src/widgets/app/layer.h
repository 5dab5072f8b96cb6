#pragma once

#include <QPointer>
#include <QWidget>

/**
 * TfrmLayer: the dimming layer, a black film at 90/255 over the main window's
 * client area while an editor or the exit dialog is open. There is at most one:
 * a dialog opened from another dialog shares the layer of the first.
 */
class TfrmLayer : public QWidget
{
    Q_OBJECT
public:
    /** Owns the layer it created; frees it when it goes. Empty when the layer already existed. */
    class Guard
    {
    public:
        Guard() = default;
        explicit Guard(TfrmLayer *layer) : m_layer(layer) {}
        Guard(Guard &&other) noexcept : m_layer(other.m_layer) { other.m_layer = nullptr; }
        Guard &operator=(Guard &&other) noexcept;
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { release(); }

        bool ownsLayer() const { return !m_layer.isNull(); }
        void release();

    private:
        QPointer<TfrmLayer> m_layer;
    };

    /**
     * Covers `mainWindow` (the session's main window when null) unless a layer
     * already covers it. Without a main window there is nothing to dim.
     */
    static Guard cover(QWidget *mainWindow = nullptr);
    /** The layer over `mainWindow`, if any. */
    static TfrmLayer *current(QWidget *mainWindow = nullptr);

    static constexpr int Opacity = 90;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TfrmLayer(QWidget *mainWindow);
};
