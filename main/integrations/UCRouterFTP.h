#pragma once

#include <QWidget>

class Database;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// The FTP service's settings page on the services host: address, user name and password
// (preferences 213 to 215) and the start-at-opening switch (216). It transfers nothing; Start
// stores the settings and shows the (empty) message lists, Stop hides them.
class UCRouterFTP : public QWidget
{
    Q_OBJECT
public:
    struct Values {
        QString Address;   // 213
        QString User_Name; // 214
        QString Password;  // 215
        bool Autostart = false; // 216
    };
    UCRouterFTP(Database* db, const Values& values, QWidget* parent = nullptr);

    bool Connected() const { return m_connected; }
    QLineEdit* field(int index) const; // 0 address, 1 user name, 2 password
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QCheckBox* autostartBox() const { return m_autostart; }
    QWidget* messagesPane() const { return m_pane; }
    QPushButton* listButton(int index) const { return index == 0 ? m_sentTab : m_errorTab; }

private:
    void Start();
    void Set_Connected(bool connected);
    void Show_List(int index);

    Database* m_db;
    QLineEdit* m_address;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_autostart;
    QPushButton* m_start;
    QPushButton* m_stop;
    QWidget* m_pane;
    QPushButton* m_sentTab;
    QPushButton* m_errorTab;
    QTableWidget* m_sent;
    QTableWidget* m_errors;
    QTimer* m_spinner;
    int m_angle = 0;
    bool m_connected = false;
};
