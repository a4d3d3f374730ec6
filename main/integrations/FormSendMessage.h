#pragma once
// The bulk message wizard "Toplu SMS ve E-Posta Gönderimi": message kind, target group,
// recipient list, text, account and the send. The rules live in SendMessageLogic; this window
// binds them to its pages. The region picker is a plain list of the regions.
// The send writes only the account rows changed in the wizard since it read them; a changed
// row another program saved meanwhile refuses it by the setting's name, nothing is sent, and
// the account page shows what is stored.

#include "ModuleKobiKom.h"
#include "SendMessageLogic.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
struct PravikContext;
namespace ModulePreferences {
struct Preferences;
}

class FormSendMessage : public QWidget
{
    Q_OBJECT
public:
    struct Environment {
        Database* db = nullptr;
        QString phoneDisplayMask;
        QStringList phoneValidMasks;
        QDate today = QDate::currentDate();
        ModuleKobiKom::Gateway gateway;
        Smtp_Options smtp;
        // Stand-ins for tests; by default the gateway client and one SmtpMailer per run. The
        // SMS stand-in answers within the call; the gateway client answers later.
        std::function<qint16(const QString& user, const QString& password, const QString& recipients,
                             const QString& originator, const QString& text)>
            sendSms;
        std::function<Mail_Result(const Smtp_Account&, const QString& to, const QString& subject, const QString& html)>
            sendMail;
        // The file chosen in a save dialog ("" when cancelled); default: the dialog.
        std::function<QString(const QString& filter)> chooseFile;
        // The program's message box; default: QMessageBox.
        std::function<void(const QString& text)> inform;
    };

    // The wizard's environment in the running program: its connection (which outlives the
    // window), the profile's telephone masks, `today` and the SMS gateway of the program's
    // settings group, logging into its data folder. The stand-ins stay empty.
    static Environment Environment_Of(PravikContext& ctx, const QDate& today);

    // The account fields show `prefs`: the rows as the program read them.
    FormSendMessage(Environment env, const ModulePreferences::Preferences& prefs, QWidget* parent = nullptr);
    ~FormSendMessage() override;

    // The wizard's controls, for the tests.
    QRadioButton* smsOption() const { return m_sms; }
    QRadioButton* mailOption() const { return m_mail; }
    QRadioButton* targetOption(int target) const { return m_targets[target]; }
    QComboBox* regionBox() const { return m_region; }
    QCheckBox* exportBox() const { return m_export; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* finishButton() const { return m_finish; }
    QPushButton* csvButton() const { return m_csv; }
    QPushButton* addButton() const { return m_add; }
    QTableWidget* listGrid() const { return m_grid; }
    QPlainTextEdit* smsText() const { return m_smsText; }
    QLabel* counter() const { return m_counter; }
    QLineEdit* originator() const { return m_header; }
    // An account field by its row (201 to 207, 217).
    QLineEdit* accountBox(int row) const;
    QLineEdit* subject() const { return m_subject; }
    QPlainTextEdit* mailBody() const { return m_body; }
    QLabel* smsStatus() const { return m_status; }
    QLabel* smsError() const { return m_error; }
    QPlainTextEdit* mailLog() const { return m_log; }
    int page() const;
    const std::vector<Recipient_Row>& rows() const { return m_rows; }

    // Toggles a row's mark, as a double click on it does.
    void Toggle_Row(int row);

protected:
    // Stops the SMS run: the batch on its way is dropped, no later one goes.
    void closeEvent(QCloseEvent* event) override;

private:
    // One builder a page of the wizard, in its order; then the row of buttons under them.
    void buildKindPage();
    void buildTargetPage();
    void buildListPage();
    void buildTextPage();
    void buildAccountPage(const ModulePreferences::Preferences& prefs);
    void buildSendingPages();
    void buildButtons();
    QWidget* makePage(const QString& title, QWidget* body);
    void Show_Page(int page);
    void Build_Recipient_List();
    void Prepare_List_Grid();
    void Start_Send();
    void Send_Bulk_SMS();
    void Send_Next_Batch();
    void End_Send();
    void Send_Bulk_Mail();
    // Fills the account fields and notes what was read.
    void Load_Account(const ModulePreferences::Preferences& prefs);
    // What a save would write now, by row.
    QHash<int, QString> Account_Values() const;
    // False when refused (told, and the fields show what is stored).
    bool Save_Account();
    void listOutOfDate() { m_listCurrent = false; }
    SendMessageLogic::Kind kind() const;

    Environment m_env;
    // The SMS run under way: its batches, and the sender's answers go to m_smsContext, which
    // goes when the window closes.
    std::unique_ptr<SendMessageLogic::Sms_Walk> m_walk;
    std::unique_ptr<QObject> m_smsContext;
    std::function<void(const QString& recipients, std::function<void(qint16)> done)> m_sendBatch;
    std::vector<Recipient_Row> m_rows;
    bool m_listCurrent = false;
    bool m_filling = false;
    QStackedWidget* m_pages = nullptr;
    QRadioButton* m_sms = nullptr;
    QRadioButton* m_mail = nullptr;
    QCheckBox* m_export = nullptr;
    QRadioButton* m_targets[4] = {};
    QComboBox* m_region = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_add = nullptr;
    QStackedWidget* m_textPages = nullptr;
    QPlainTextEdit* m_smsText = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_csv = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QStackedWidget* m_accountPages = nullptr;
    QLineEdit* m_smsUser = nullptr;
    QLineEdit* m_smsPassword = nullptr;
    QLineEdit* m_header = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_smtpUser = nullptr;
    QLineEdit* m_smtpPassword = nullptr;
    QLineEdit* m_sender = nullptr;
    QLineEdit* m_port = nullptr;
    QCheckBox* m_ssl = nullptr;
    QHash<int, QString> m_accountLoaded; // the account rows as read
    QHash<int, QString> m_accountShown;  // what a save would have written right then
    QProgressBar* m_smsProgress = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_error = nullptr;
    QProgressBar* m_mailProgress = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
};
