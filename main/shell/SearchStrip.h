#pragma once

#include <QLineEdit>

class QTimer;

// The search strip of the record cards: hidden until opened over the card's top left corner;
// a text left unchanged for one second is handed on, and leaving the strip closes it.
class SearchStrip : public QLineEdit
{
    Q_OBJECT
public:
    explicit SearchStrip(QWidget* parent);

    // Empties the strip and shows it with the focus.
    void Open();
    // Hides it; a text not yet handed on is dropped.
    void Dismiss();

signals:
    void TermSettled(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    QTimer* m_settle;
};
