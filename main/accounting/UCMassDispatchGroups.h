#pragma once

#include "MassDispatchGroupsLogic.h"

#include <QWidget>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class UCListSelector;

// The settings page of the dispatch groups: the group list on the left, the chosen group's
// name, weekday and ticked regions on the right. View mode shows, edit mode ("Yeni Grup",
// "Düzenle") changes until "Kaydet" or "Vazgeç". Database errors reach the user as a message.
class UCMassDispatchGroups : public QWidget
{
    Q_OBJECT
public:
    explicit UCMassDispatchGroups(Database& db, QWidget* parent = nullptr);

    void Load_MDGroups_List();
    void Load_Region_List();
    // Saves the edited group under `sequence` (-1: a new one); returns the number written.
    long Save_MDGroups(long sequence);

    QTreeWidget* groupList() const { return m_groups; }
    QLabel* groupListTitle() const { return m_groupsTitle; }
    QTreeWidget* regionTree() const { return m_regions; }
    QLineEdit* descriptionBox() const { return m_description; }
    UCListSelector* weekdaySelector() const { return m_weekday; }
    QPushButton* listButton(int index) const { return m_listButtons[index]; }
    QPushButton* editButton(int index) const { return m_editButtons[index]; }

signals:
    void Changed();

private:
    void setEditMode(bool edit);
    void clearFields();
    void chooseGroup(QTreeWidgetItem* item);
    void newGroup();
    void deleteGroup();
    void save();
    void tickRegions(const QStringList& codes);
    void paintTick(QTreeWidgetItem* item);
    bool guarded(const std::function<void()>& work);

    MassDispatchGroupsLogic m_logic;
    long m_selected = -1;
    QLabel* m_groupsTitle;
    QTreeWidget* m_groups;
    QTreeWidget* m_regions;
    QLineEdit* m_description;
    UCListSelector* m_weekday;
    QPushButton* m_listButtons[3];
    QPushButton* m_editButtons[2];
};
