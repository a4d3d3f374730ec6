#pragma once

#include <QLineEdit>
#include <functional>
#include <memory>

// The one-second wait of a search strip; a real timer unless a test sets its own.
class Settle_Timer
{
public:
    virtual ~Settle_Timer() = default;
    // Starts the wait again from its beginning.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Called when the wait ran out.
    std::function<void()> Due;
};

// The search strip of the record cards: hidden until opened over the card's top left corner;
// a text left unchanged for one second is handed on, and leaving the strip closes it.
class SearchStrip : public QLineEdit
{
    Q_OBJECT
public:
    explicit SearchStrip(QWidget* parent);
    ~SearchStrip() override;

    // Empties the strip and shows it with the focus.
    void Open();
    // Hides it; a text not yet handed on is dropped.
    void Dismiss();
    void setSettleTimer(std::unique_ptr<Settle_Timer> timer);

signals:
    void TermSettled(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::unique_ptr<Settle_Timer> m_settle;
};
