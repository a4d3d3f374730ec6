#pragma once

#include <QObject>

class QToolButton;
class QWidget;

// Makes a panel that opens over its host closable: a close button in its top right corner, and
// Escape typed anywhere inside it. Opening the panel moves the focus into it, so that Escape
// works at once. The closer belongs to the panel; used on the UI thread.
class PanelCloser : public QObject
{
    Q_OBJECT
public:
    // The panel's closer, made on the first call and returned again on later ones.
    static PanelCloser* Attach(QWidget* panel);

    QToolButton* closeButton() const { return m_button; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PanelCloser(QWidget* panel);
    void place();

    QWidget* m_panel;
    QToolButton* m_button;
};
