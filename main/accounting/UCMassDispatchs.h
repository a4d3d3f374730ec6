#pragma once

#include "MassDispatchEnvironment.h"
#include "MassDispatchsLogic.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class FormMDispatchCreate;
class FormMDispatchDelete;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// The mass-dispatch page of the main window: the dispatches of a period with their progress,
// the detail of the selected one, and the commands to make, delete and print a dispatch. The
// detail is shown again every 30 ticks of its one-second timer. Used on the UI thread;
// database failures reach the user as a message.
class UCMassDispatchs : public QWidget
{
    Q_OBJECT
public:
    explicit UCMassDispatchs(Mass_Dispatch_Environment env, QWidget* parent = nullptr);

    void Build_Controls() {}
    void Prepare_Dispatchs_List(const QDate& min, const QDate& max);
    void Display_Detail();
    // One tick of the refresh timer.
    void Tick();

    void New_Dispatch();
    void Delete_Dispatch();
    void Print_Dispatch_Items();
    void Print_Dispatch_Route_List();
    void Print_Waybill();

    QTreeWidget* dispatchList() const { return m_list; }
    QPushButton* commandButton(int index) const { return m_commands[index]; }
    QPushButton* documentButton(int index) const { return m_documents[index]; }
    QLabel* dispatchLabel() const { return m_label; }
    QLabel* errorText() const { return m_error; }
    QLabel* countText(int index) const { return m_counts[index]; }
    QWidget* statistics() const { return m_stat; }
    QWidget* detailCanvas() const { return m_canvas; }
    QListWidget* groupList() const { return m_groups; }
    QLabel* detailText(int index) const { return m_detail[index]; }
    QTimer* timer() const { return m_timer; }
    FormMDispatchCreate* createWindow() const;
    FormMDispatchDelete* deleteWindow() const;
    int countdown() const { return m_countdown; }

private:
    long selected() const;
    QString courierName(long employee) const;
    QString warehouseName(long warehouse) const;
    bool sendReport(const ReportFile::Report& report);
    void refreshToday(long dispatch);

    Mass_Dispatch_Environment m_env;
    MassDispatchsLogic m_logic;
    long m_fiche = -1;
    QString m_labelText;
    QString m_courierText;
    int m_countdown = 30;
    QTreeWidget* m_list;
    QWidget* m_canvas;
    QLabel* m_nothing;
    QLabel* m_detail[3];
    QLabel* m_label;
    QListWidget* m_groups;
    QWidget* m_stat;
    QWidget* m_ratio;
    QLabel* m_counts[3];
    QLabel* m_error;
    QPushButton* m_commands[2];
    QPushButton* m_documents[3];
    QTimer* m_timer;
    QPointer<FormMDispatchCreate> m_create;
    QPointer<FormMDispatchDelete> m_delete;
};
