#pragma once

#include "CalendarLogic.h"
#include "DateRangeLogic.h"

#include <QWidget>
#include <array>

class QDateEdit;
class QLabel;
class QToolButton;

// The small date-range control: a from and a to date box and four buttons under them
// (calendar, one day back, one day forward, today). Every button raises DateChanged with the
// dates after it; the calendar's button raises it at once with the dates unchanged and again
// when the calendar is closed with "Tamam". Setting Min or Max raises nothing.
class UCDateRange : public QWidget
{
    Q_OBJECT
public:
    explicit UCDateRange(QWidget* parent = nullptr);

    QDate Min() const;
    void Set_Min(const QDate& date);
    QDate Max() const;
    void Set_Max(const QDate& date);

    // Both boxes and the four buttons; the separator is white when enabled, #FAFAFA when not.
    bool Enabled() const;
    void Set_Enabled(bool enabled);
    QString FontName() const;
    void Set_FontName(const QString& name);
    qreal Fontsize() const;
    void Set_Fontsize(qreal size);
    // Kept only; the control lays itself out as a range.
    bool RangeSelect() const { return m_rangeSelect; }
    void Set_RangeSelect(bool value) { m_rangeSelect = value; }

    // A button, as a click on it.
    void Click_Button(int button);
    // Run by the calendar when it closes.
    void Calendar_Closed(const CalendarLogic::Result& result);

    QToolButton* button(int index) const { return m_buttons[index]; }
    QLabel* weekdayLabel() const { return m_weekday; }
    QLabel* separator() const { return m_separator; }

signals:
    void DateChanged(const QDate& min, const QDate& max);

private:
    void applyFont();
    void showWeekday();

    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLabel* m_separator = nullptr;
    QLabel* m_weekday = nullptr;
    std::array<QToolButton*, 4> m_buttons{};
    bool m_rangeSelect = true;
};
