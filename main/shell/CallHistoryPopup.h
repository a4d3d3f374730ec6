#pragma once

#include <QFrame>

class QVBoxLayout;

// The call-history pop-up over the call list: a white box whose inner box holds the period
// buttons the main window puts in it. It opens in front with its inner box focused, and closes
// when that box loses the focus while the cursor is away from it. UI thread.
class CallHistoryPopup : public QFrame
{
    Q_OBJECT
public:
    explicit CallHistoryPopup(QWidget* parent);

    QWidget* inner() const { return m_inner; }
    QVBoxLayout* innerLayout() const;
    // Opens a closed pop-up and closes an open one.
    void Toggle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_inner;
};
