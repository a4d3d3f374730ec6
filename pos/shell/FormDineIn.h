#pragma once

#include "DineInLogic.h"
#include "FloorWindow.h"
#include "TouchPicture.h"

#include <QDateTime>
#include <QImage>
#include <QTimer>
#include <array>
#include <functional>

class FramePlacement;
class QLineEdit;
class UCTableSelector;

// The dine-in floor: the table selector over the lounges model, the top bar of actions on the
// chosen table, the loyalty-card search of open orders, the close button that dims the window
// behind the log control, and the status strip with spinner, operator and clock. Opens order
// windows for its tables and frees a table when its bill's window closes on a closed bill.
// UI thread; database failures of an action are shown as a touch message, of the refresh
// timer written to the log.
class FormDineIn : public FloorWindow
{
    Q_OBJECT
public:
    // The status strip along the window's bottom: operator, date and time.
    static constexpr int kStripHeight = 62;
    explicit FormDineIn(TavloShell& shell, QWidget* parent = nullptr);
    ~FormDineIn() override;

    // 0 close the program (asked), 1 suspend, 2 log out.
    void Close_Operation(int index) override;
    // A bill was made for the table: its window opens (order above 0) and the floor refreshes.
    void Add_New_Order_Complated(const QString& tableCode, qint32 order);
    void Order_Form_Closed(qint32 call, qint32 order) override;
    void Operator_Logged_On(qint32 employee) override;

    // The top bar's actions on the selected table.
    void Action_Button(int index);
    // Chooses the action buttons for the selected table and arranges the top bar.
    void Show_Table_Buttons();
    // The search button: toggles the search strip.
    void Toggle_Search();
    // Looks the search text up and opens the order found.
    void Run_Search();
    // One tick of the 250 ms timer: spinner, every 10th tick the floor's refresh, status strip.
    void Timer_Tick();
    // The clock of the status strip and of new bills (tests set it; empty: the real one).
    void Set_Clock(std::function<QDateTime()> clock);
    // What opens the order window of a bill (tests put their own; the default opens the
    // order window with this window as its source).
    void Set_Order_Window_Opener(std::function<void(qint32 order, bool defaultLines)> open);
    // What shows the table operations window for the selected table (tests put their own).
    void Set_Table_Operations_Opener(std::function<void(const QString& code, const QString& description)> open);
    // Called when a search finds nothing (tests count it).
    void Set_Beep(std::function<void()> beep);
    // Add_New_Order_Complated expects the bill stored on its table already (as "Adisyon Aç"
    // stores it, in one transaction with the bill).

    UCTableSelector* selector() const { return m_selector; }
    UCButton* actionButton(int index) const { return m_actions[size_t(index)]; }
    UCButton* newCustomerButton() const { return m_newCustomer; }
    UCButton* searchToggle() const { return m_searchToggle; }
    UCButton* floorCloseButton() const { return closeButton(); }
    QWidget* searchStrip() const { return m_searchStrip; }
    QLineEdit* searchBox() const { return m_searchBox; }
    UCButton* searchGo() const { return m_searchGo; }
    bool timerRunning() const { return m_timer.isActive(); }
    // The 250 ms timer; tests tick it by hand.
    QTimer& timer() { return m_timer; }
    int tickCount() const { return m_tick; }
    int spinnerAngle() const { return m_angle; }
    int selectedLounge() const { return m_lounge; }
    int selectedTable() const { return m_table; }
    // The status strip as last drawn.
    const QImage& statusStrip() const { return m_strip; }
    QString statusText() const { return m_statusText; }

protected:
    // Orders opened from the search too: a table's order may have closed there.
    bool Hears_Order_Window(const QObject* opener, OrderWindowLogic::Source source) const override
    {
        Q_UNUSED(opener);
        return source != OrderWindowLogic::Source::Dine_Out;
    }
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void lockedChanged(bool locked) override;
    void dimmedChanged(bool dimmed) override;
    QString closeQuestion() const override;

private:
    void tableSelected(int lounge, int table);
    void tableDoubleClicked(int lounge, int table);
    void Arrange_Top_Bar();
    void Draw_Status_Strip();
    void Open_Table_Order(qint32 order);
    void openOrderWindow(qint32 order, bool defaultLines);
    void refreshFloor();
    ModuleLounges::Table_Record* selectedRecord();
    QDateTime now() const;
    void failed(const QString& where, const QString& reason, bool tell);
    // Opens (or brings to the front) the customer window of the mode for the node.
    void Open_Customer_Window(int mode, qint32 node, const QString& tableCode);

    UCTableSelector* m_selector;
    std::array<UCButton*, 7> m_actions{}; // 1 to 6 used
    UCButton* m_newCustomer;
    UCButton* m_searchToggle;
    QWidget* m_searchStrip;
    QLineEdit* m_searchBox;
    UCButton* m_searchGo;
    QTimer m_timer;
    FramePlacement* m_placement = nullptr;
    std::function<QDateTime()> m_clock;
    std::function<void(qint32, bool)> m_openOrder;
    std::function<void(const QString&, const QString&)> m_openTableOperations;
    std::function<void()> m_beep;
    TouchPicture m_logo, m_busy, m_clockIcon, m_worker;
    QImage m_strip;
    QString m_statusText;
    QColor m_textColour{160, 160, 160};
    int m_lounge = 0;
    int m_table = -1;
    int m_tick = 0;
    int m_angle = 5;
    bool m_firstActivation = true;
    bool m_defaultLines = false; // the bill being opened got default lines when it was made
};
