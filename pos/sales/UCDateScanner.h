#pragma once

#include "DateScannerLogic.h"
#include "TouchPicture.h"

#include <QDate>
#include <QWidget>

class QLineEdit;
class UCWButton;

// The touch date and time picker: a day back and forward, half-hour steps, and typed entry
// taken with a confirm button that shows only while the text is valid. 105 pixels high. UI
// thread.
class UCDateScanner : public QWidget
{
    Q_OBJECT
public:
    // `iconFolder`: where the button icons and the clock picture are read from. Starts on
    // `today` (the real date when invalid).
    explicit UCDateScanner(const QString& iconFolder, QWidget* parent = nullptr, QDate today = {});

    QDate ActiveDate() const { return m_date; }
    // Shows the date in the long form; raises no event.
    void SetActiveDate(const QDate& date);
    QString ActiveTime() const;
    // Takes a valid time text ("HH:MM", hour up to 24); an invalid one changes nothing. No event.
    void SetActiveTime(const QString& text);
    int Hour() const { return m_time.Hour; }
    int Minute() const { return m_time.Minute; }
    void SetEnabledAll(bool enabled);

    QLineEdit* dateBox() const { return m_dateBox; }
    QLineEdit* timeBox() const { return m_timeBox; }
    UCWButton* button(int index) const { return m_buttons[index]; } // 0 day back, 1 day forward, 2 date confirm, 3 time back, 4 time forward, 5 time confirm

signals:
    void DateChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Take_Typed_Date();
    void Take_Typed_Time();
    void Step_Time(bool forward);
    void Show_Time();

    QDate m_date;
    DateScannerLogic::Time_Of_Day m_time;
    QString m_timeText;
    QLineEdit* m_dateBox;
    QLineEdit* m_timeBox;
    UCWButton* m_buttons[6];
    TouchPicture m_clock;
};
