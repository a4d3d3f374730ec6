#pragma once

#include "ScheduleDefsLogic.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTableWidget;

// The schedule editor of the customer card: the grid of one customer's periodic orders with
// its in-cell edit box, the period and weekday lists and the suspension line. It draws a
// ScheduleDefsLogic and forwards the cell events to it; the card calls the three members and
// listens to ScheduleChanged. The delete question is a message box titled "Ordolin".
class UCScheduleDefs : public QWidget
{
    Q_OBJECT
public:
    UCScheduleDefs(Database& db, ScheduleDefsLogic::Environment env, QWidget* parent = nullptr);
    ~UCScheduleDefs() override;

    // Database errors throw DbError to the caller (the card shows them).
    void Load_Schedule_Data(long customer);
    void Save_Schedule_Data(long customer);
    void Discard_Schedule_Data();

    ScheduleDefsLogic& logic() { return *m_logic; }
    QTableWidget* grid() const { return m_grid; }
    QLineEdit* editBox() const { return m_edit; }
    QListWidget* periodList() const { return m_periods; }
    QListWidget* dayList() const { return m_days; }
    QCheckBox* suspendBox() const { return m_suspend; }
    QLineEdit* suspendDate() const { return m_suspendDate; }
    // Tests answer the delete question here instead of a message box.
    std::function<bool(const QString&)> Confirm;

signals:
    void ScheduleChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();
    void render();
    void renderRow(int row);
    void renderSuspension();
    void hideEditors();
    void currentCellChanged(int row, int column, int previousRow, int previousColumn);
    void enterCell(int row, int column);
    void leaveCell(int row, int column);
    void openList(QListWidget* list, int row, int column, int current);
    void listChosen(QListWidget* list, QListWidgetItem* item);
    void itemTyped(const QString& text);
    void changed(bool really);
    bool confirm(const QString& text);

    std::unique_ptr<ScheduleDefsLogic> m_logic;
    QWidget* m_back = nullptr;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_edit = nullptr;
    QListWidget* m_periods = nullptr;
    QListWidget* m_days = nullptr;
    QCheckBox* m_suspend = nullptr;
    QLineEdit* m_suspendDate = nullptr;
    QLabel* m_suspendLabel = nullptr;
    // The cell the edit box covers and the item it names; row -1 when hidden.
    int m_editRow = -1;
    int m_editColumn = -1;
    long m_editTag = 0;
    int m_listRow = -1;
    bool m_rendering = false;
};
