#pragma once

#include "ModuleYemekSepeti.h"
#include "PreferencesLogic.h"

#include <QHash>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

struct PravikContext;
class HostConnectionTest;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class UCDBTreeSelector;
class UCListSelector;
class UCLocationText;

// The "Ayarlar ve Tercihler" page: fifteen pages of numbered settings behind a column of tabs,
// the pages shown by run mode. Every field is loaded from the table each time the page opens;
// the host's save button writes, in the fixed order, only the rows changed on the page since,
// and refuses the whole save, naming the settings, when another program saved one of them
// meanwhile. After a save or a refusal the fields show what is stored.
class UCPreferences : public QWidget
{
    Q_OBJECT
public:
    struct Environment {
        // The printers installed on this workstation, in the system's order.
        std::function<QStringList()> installedPrinters;
        // Whether the call list's link to the caller-ID host is up (the test button hides then).
        std::function<bool()> hostLinkUp;
        // Shows a message (title, text); a message box unless set.
        std::function<void(const QString& title, const QString& text)> tell;
        // Asks for a template file; an empty text when cancelled. A file dialog unless set.
        std::function<QString()> chooseTemplate;
        // Opens the delivery platform's relations window for that service (its credentials the
        // stored ones). The window, modally, unless set.
        std::function<void(const ModuleYemekSepeti::Service&)> openMapping;
    };

    UCPreferences(PravikContext& ctx, Environment env, QWidget* parent = nullptr);

    void InitControls();
    // Writes the rows changed since the fields were filled (see above); false when nothing
    // could be written (a refusal or a database failure, told to the user).
    bool Save_Preferences();
    void Save_HostSettings();

    static constexpr int kPages = 15;
    // Shows page i (its tab must be visible).
    void showPage(int page);
    int currentPage() const;
    QPushButton* tab(int page) const { return m_tabs[size_t(page)]; }
    QCheckBox* flagBox(int row) const { return m_flags.value(row).box; }
    QLineEdit* textBox(int row) const { return m_texts.value(row).box; }
    QRadioButton* choiceButton(int row, int index) const;
    QLineEdit* targetBox(int i) const { return m_target[size_t(i)]; }
    QTableWidget* payTypeGrid() const { return m_payGrid; }
    QTableWidget* templateGrid() const { return m_templateGrid; }
    QTableWidget* messageGrid() const { return m_messageGrid; }
    UCListSelector* slipPrinterList(int i) const { return m_slipPrinters[size_t(i)]; }
    UCListSelector* workOrderPrinterList() const { return m_workPrinter; }
    QRadioButton* hostLocalOption() const { return m_hostLocal; }
    QRadioButton* hostRemoteOption() const { return m_hostRemote; }
    QLineEdit* hostAddressBox() const { return m_hostAddress; }
    QLineEdit* hostPortBox() const { return m_hostPort; }
    QPushButton* hostTestButton() const { return m_hostTest; }
    QPushButton* mappingButton() const { return m_mapping; }
    QCheckBox* servicesTerminalBox() const { return m_servicesTerminal; }
    UCDBTreeSelector* regionSelector() const { return m_region; }
    // A double-click on a template grid cell.
    void templateCellActivated(int row, int column);
    // The host test button's work: starts the test, or gives the running one up.
    void testHost();
    HostConnectionTest* hostCheck() const { return m_hostCheck; }
    // The mapping button's work.
    void openMapping();

signals:
    void PreferencesSaved();

private:
    enum class Trim { None, Trailing, Both };
    struct Flag_Field {
        QCheckBox* box = nullptr;
        bool trimmed = false;
    };
    struct Text_Field {
        QLineEdit* box = nullptr;
        Trim trim = Trim::None;
    };
    struct Choice_Field {
        std::vector<QRadioButton*> buttons;
        QStringList values;
        QString fallback; // chosen when the stored text is none of the values; "" none
        QButtonGroup* group = nullptr;
    };

    QWidget* page(int index, const QString& title);
    QCheckBox* flag(QWidget* page, int row, const QString& caption, bool trimmed = false);
    QLineEdit* text(QWidget* page, int row, const QString& caption, Trim trim, bool password = false);
    void choice(QWidget* page, int row, const QStringList& captions, const QStringList& values, const QString& fallback);
    // One builder a page, in the order of the tabs.
    void buildPages();
    void buildHostPage();
    void buildStylePage();
    void buildCallsPage();
    void buildCustomerPage();
    void buildOrderCreationPage();
    void buildSalesRulesPage();
    void buildDispatchPage();
    void buildPayTypePage();
    void buildBarcodePage();
    void buildPrintingPage();
    void buildTemplatePage();
    void buildReservationPage();
    void buildServicesPage();
    void buildMessagePage();
    void buildPositionPage();
    void loadGrids(const QHash<int, QString>& values);
    // Fills every field from the table and notes what was read; the shown tab stays.
    void loadFields();
    // What a save would write now, by row (this terminal's slip printers under their rows).
    QHash<int, QString> shownValues() const;
    // The name of a row in a refusal: its caption, under its group's title.
    void name(int row, QWidget* parent, const QString& caption);
    void loadChoice(int row, const QString& stored);
    QString chosen(int row) const;
    void targetEnabled(bool on);
    void updateRegionVisibility();
    void servicesEdited();
    // Enables the mapping button, with its reason when it is off; true when it is on.
    bool mappingState();
    void tell(const QString& title, const QString& text);

    PravikContext& m_ctx;
    Environment m_env;
    bool m_loading = false;
    QHash<int, QString> m_storedPlatform; // the platform boxes as stored: the mapping button needs them unedited
    bool m_filled = false;             // the fields were filled from the table
    QHash<int, QString> m_loaded;      // the rows as read when the fields were filled
    QHash<int, QString> m_shownAtLoad; // what a save would have written right then
    std::vector<int> m_slipRows;       // this terminal's slip-printer rows, in slot order
    PreferencesLogic::Host_Address m_hostAtLoad;
    QHash<int, QString> m_names;
    std::array<QPushButton*, kPages> m_tabs{};
    std::array<QWidget*, kPages> m_pages{};
    QStackedWidget* m_stack;
    QHash<int, Flag_Field> m_flags;
    QHash<int, Text_Field> m_texts;
    QHash<int, Choice_Field> m_choices;
    std::array<QLineEdit*, 3> m_target{};
    QLabel* m_targetCaption = nullptr;
    QLineEdit* m_resStart = nullptr;
    QLineEdit* m_resEnd = nullptr;
    UCDBTreeSelector* m_region = nullptr;
    QLabel* m_regionCaption = nullptr;
    QCheckBox* m_servicesTerminal = nullptr;
    QWidget* m_platformBox = nullptr;
    QPushButton* m_mapping = nullptr;
    QCheckBox* m_platformOn = nullptr;
    QTableWidget* m_payGrid = nullptr;
    QTableWidget* m_templateGrid = nullptr;
    QTableWidget* m_messageGrid = nullptr;
    std::array<UCListSelector*, 3> m_slipPrinters{};
    UCListSelector* m_workPrinter = nullptr;
    QWidget* m_consoleOnlyPrinting = nullptr;
    UCLocationText* m_location = nullptr;
    QRadioButton* m_hostLocal = nullptr;
    QRadioButton* m_hostRemote = nullptr;
    QLineEdit* m_hostAddress = nullptr;
    QLineEdit* m_hostPort = nullptr;
    QPushButton* m_hostTest = nullptr;
    HostConnectionTest* m_hostCheck = nullptr; // the running or last host test
    QStringList m_installed;
};
