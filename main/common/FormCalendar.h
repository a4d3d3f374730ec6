#pragma once

#include "CalendarLogic.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class UCDateRange;

// The year calendar that a date-range control opens: one grid with the twelve months of a
// year, where a click picks a day, a month or the year and a drag any range of days. One is
// open at a time for the whole program; it stays on top, accepts with "Tamam", and closes
// without accepting on "Vazgeç" or when it loses the focus to a click outside it. On every
// close its owner's Calendar_Closed runs with the result of this opening.
class FormCalendar : public QWidget
{
    Q_OBJECT
public:
    // Opens a new calendar for the current year (closing one that is open).
    static FormCalendar* Open(UCDateRange* owner);
    // The calendar that is open now, or nullptr.
    static FormCalendar* Current();

    // Makes the control the owner. The position is not used: the window opens centred.
    void Set_Object(UCDateRange* owner, int left = 0, int top = 0);

    CalendarLogic& logic() { return m_logic; }
    // Shows another year (the arrows of the header do it too).
    void Show_Year(int year);
    // What a mouse release over the grid does, with the cell the button went down on.
    void Release(const CalendarLogic::Cell& pressed, const CalendarLogic::Cell& released);
    // "Tamam", "Vazgeç".
    void Accept();
    void Cancel();
    // The window lost the focus: it closes unless the mouse is over it.
    void Focus_Lost(const QPoint& cursorGlobal);

    QTableWidget* grid() const { return m_grid; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* resultLabel() const { return m_result; }
    QLabel* hintLabel() const { return m_hint; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit FormCalendar(int year);
    void fillGrid();
    void showSelection();

    CalendarLogic m_logic;
    QPointer<UCDateRange> m_owner;
    QTableWidget* m_grid = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    CalendarLogic::Cell m_pressed;
    bool m_closing = false;
};
