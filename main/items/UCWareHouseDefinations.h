#pragma once

#include "WareHouseDefinationsLogic.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct PravikContext;

// The settings page "Ambar ve Depo Tanımları": the warehouses on the left, the chosen one's
// name on the right. Built standalone on the program's context, so the settings host can
// place it.
class UCWareHouseDefinations : public QWidget
{
    Q_OBJECT
public:
    explicit UCWareHouseDefinations(PravikContext& ctx, QWidget* parent = nullptr);

    // Asks a Yes/No question (title, text); a message box unless a host or test sets another.
    void setQuestionHandler(std::function<bool(const QString&, const QString&)> ask) { m_ask = std::move(ask); }
    // Shows a notice (title, text); a message box unless set otherwise.
    void setMessageHandler(std::function<void(const QString&, const QString&)> show) { m_show = std::move(show); }

    // Does nothing: the list shown is the one loaded at creation or at the last change here.
    void Init_Controls() {}
    void Load_WareHouse_List();
    void Save_WareHouse(long sequence);

    QTreeWidget* list() const { return m_list; }
    QLineEdit* descriptionBox() const { return m_box; }
    QPushButton* button(int index) const;

signals:
    void WarehousesChanged();

private:
    void choose(QTreeWidgetItem* item);
    void setEditing(bool on);
    long currentSequence() const;

    WareHouseDefinationsLogic m_logic;
    QTreeWidget* m_list;
    QLineEdit* m_box;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
    std::function<bool(const QString&, const QString&)> m_ask;
    std::function<void(const QString&, const QString&)> m_show;
};
