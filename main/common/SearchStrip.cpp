/*
 * Restarts a settle timer on each text change and emits the text once the timer runs out
 * undisturbed. Opening and dismissing stop the timer, and losing the focus dismisses the strip.
 */
#include "SearchStrip.h"

#include <QTimer>

namespace {

class Qt_Settle_Timer final : public Settle_Timer
{
public:
    Qt_Settle_Timer()
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(1000);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (Due)
                Due();
        });
    }
    void Start() override { m_timer.start(); }
    void Stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

SearchStrip::SearchStrip(QWidget* parent)
    : QLineEdit(parent)
{
    setStyleSheet(QStringLiteral("border: 1px solid #C0C0C0;"));
    hide();
    // Null installs the real timer, so m_settle is set before a text change can reach the handler
    // below.
    setSettleTimer(nullptr);
    connect(this, &QLineEdit::textChanged, this, [this] { m_settle->Start(); });
}

SearchStrip::~SearchStrip() = default;

void SearchStrip::setSettleTimer(std::unique_ptr<Settle_Timer> timer)
{
    // A replaced timer is destroyed together with its running wait.
    m_settle = timer ? std::move(timer) : std::make_unique<Qt_Settle_Timer>();
    m_settle->Due = [this] {
        // Deleting the whole text starts the wait too, but then nothing is emitted.
        if (!text().isEmpty())
            emit TermSettled(text());
    };
}

void SearchStrip::Open()
{
    m_settle->Stop();
    clear();
    m_settle->Stop(); // clearing a text counts as a change
    setGeometry(9, 9, 333, 20);
    raise();
    show();
    setFocus();
}

void SearchStrip::Dismiss()
{
    m_settle->Stop();
    hide();
}

void SearchStrip::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Dismiss();
}
