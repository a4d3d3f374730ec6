#pragma once

#include <QHash>
#include <QWidget>
#include <functional>

class Database;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// The FTP service's settings page on the services host: address, user name and password
// (preferences 213 to 215) and the start-at-opening switch (216). It transfers nothing; Start
// stores the settings and shows the (empty) message lists, Stop hides them.
// The page shows the rows as stored when it is made, and writes only those changed on it since;
// a changed row another program saved meanwhile refuses the save by the setting's name, and the
// page then shows what is stored (and stays stopped).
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
    // `values`: what the page shows when it has no connection or cannot read the table.
    UCRouterFTP(Database* db, const Values& values, QWidget* parent = nullptr);

    // Tells a refused save; a message box by default.
    std::function<void(const QString& text)> Tell;

    bool Connected() const { return m_connected; }
    QLineEdit* field(int index) const; // 0 address, 1 user name, 2 password
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QCheckBox* autostartBox() const { return m_autostart; }
    QWidget* messagesPane() const { return m_pane; }
    QPushButton* listButton(int index) const { return index == 0 ? m_sentTab : m_errorTab; }

private:
    void Start();
    // Fills the fields from the table and notes what was read.
    void Load();
    void Show(const Values& values);
    // What a save would write now, by row.
    QHash<int, QString> Shown() const;
    // Writes the rows of `now` changed since they were read; false when refused (told, and
    // the page shows what is stored).
    bool Save(const QHash<int, QString>& now);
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
    bool m_loading = false;
    QHash<int, QString> m_loaded;      // the rows as read
    QHash<int, QString> m_shownAtLoad; // what a save would have written right then
};
