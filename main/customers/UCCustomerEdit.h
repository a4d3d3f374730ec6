#pragma once

#include "CustomerCardLogic.h"
#include "ModuleDBTreeSelector.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTableWidgetItem;
class CustomerAnalysisPage;
class CustomerHistoryLogic;
class CustomerReportsPage;
class QStackedWidget;
class QTimer;
class SearchStrip;
class QToolButton;
class UCDBTreeSelector;
class UCScheduleDefs;

// The customer card: five pages behind a row of tabs, a row of command buttons and the field
// grid of the first two pages. It binds its controls to a CustomerCardLogic, forwards the
// events to it and shows the questions and messages; hosts hear the card's events below.
// Message boxes are titled "Ordolin". Database errors of a command are shown in a box.
class UCCustomerEdit : public QWidget
{
    Q_OBJECT
public:
    UCCustomerEdit(Database& db, CustomerCardLogic::Environment env,
                   const ModuleDBTreeSelector::Code_Tree_Caches* codeTrees, QWidget* parent = nullptr);
    ~UCCustomerEdit() override;

    void SetPreferedRegion(const QString& region) { m_logic->SetPreferedRegion = region; }
    void SetPreferedTelephone(const QString& number) { m_logic->SetPreferedTelephone = number; }
    void DisableTestFocus() { m_testFocus = false; }
    // Embedded in the unknown-number window: no balance or ordering-trend boxes.
    void UseInCallDefinationForm();
    // The host's set-up: opening balances editable by the built-in administrator (employee 0)
    // only, the loyalty card in the console mode, the account types of the localisation
    // profile ("key|text" entries joined by TAB; empty for the standard one). The item list
    // source comes in the same form.
    void BuildControls(int loggedEmployee, bool consoleMode, const QString& accountTypesSource,
                       const QString& itemListSource = {});
    void Add_New_Customer(const QString& number = QString::fromLatin1(CustomerCardLogic::kNoNumber));
    // Asks whether to save a changed card: 6 Yes (saved), 7 No, 2 Cancel; -1 when unchanged.
    int QuerySaveChanges();
    void Init_FormFields(bool testChanges = false);
    // How many customers the list beside the card shows: with some listed, the empty card does not
    // say that no customer was found.
    void Set_Listed_Rows(std::function<int()> rows) { m_listedRows = std::move(rows); }
    void Load_Customer(long sequence);
    // Saves the card and raises LastRecordChanged (and NewRecordAdded for a new row); returns
    // the saved sequence, 0 when the save failed.
    long Save_Customer(long sequence);

    CustomerCardLogic& logic() { return *m_logic; }
    // The field box of an index (a QLineEdit or a QPlainTextEdit).
    QWidget* box(int index) const { return m_boxes[size_t(index)]; }
    QPushButton* saveButton(int index) const { return m_saveRow[size_t(index)]; }
    QPushButton* recordButton(int index) const { return m_recordRow[size_t(index)]; }
    UCDBTreeSelector* regionSelector() const { return m_region; }
    UCScheduleDefs* scheduleEditor() const { return m_schedule; }
    QTableWidget* depositGrid() const { return m_deposits; }
    CustomerReportsPage* reportsPage() const { return m_reports; }
    CustomerAnalysisPage* analysisPage() const { return m_analysis; }
    // Opens a page as its tab does.
    void showPage(int page) { switchPage(page); }
    bool duplicateWarningShown() const;
    // The page shown, -1 when none.
    int currentPage() const;
    const QLabel* emptyMessage() const { return m_emptyMessage; }

signals:
    void LastRecordChanged(long sequence);
    void NewRecordAdded(long sequence);
    void RecordDeleted(long sequence);
    void RequestNext();
    void RequestPrevious();
    void LocateTheOrder(long order);
    void SearchTermChange(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPages();
    void Arrange_Card_Controls();
    void switchPage(int page);
    void showFromLogic();
    void takeIntoLogic();
    void refreshMarks();
    void setBoxText(int index, const QString& text);
    QString boxText(int index) const;
    void fieldLeft(int index);
    void edited();
    void updateSaveRow();
    void afterRecordRow();
    void deleteCustomer();
    void undo();
    void reportError(const QString& text);
    int ask(const QString& text, int buttons, int icon);
    void Hide_Search_Box();
    void fillDeposits();
    void depositEdited(QTableWidgetItem* item);

    std::unique_ptr<CustomerCardLogic> m_logic;
    const ModuleDBTreeSelector::Code_Tree_Caches* m_codeTrees;
    bool m_testFocus = true;
    bool m_embedded = false;
    bool m_consoleMode = false;
    bool m_binding = false; // controls being filled from the logic: no edit marking

    std::array<QToolButton*, 5> m_tabs{};
    std::array<QPushButton*, 5> m_saveRow{};
    std::array<QPushButton*, 2> m_recordRow{};
    QFrame* m_buttonRow = nullptr;
    QFrame* m_border = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::array<QScrollArea*, 5> m_scroll{};
    std::array<QWidget*, 5> m_page{};
    QLabel* m_emptyMessage = nullptr;
    std::function<int()> m_listedRows;
    std::array<QWidget*, CustomerCardLogic::Box_Count> m_boxes{};
    std::array<QLabel*, CustomerCardLogic::Box_Count> m_captions{};
    std::array<QLabel*, 10> m_marks{}; // boxes 1 to 9
    UCDBTreeSelector* m_region = nullptr;
    QLabel* m_regionCaption = nullptr;
    QComboBox* m_defaultItem = nullptr;
    QComboBox* m_cardType = nullptr;
    QCheckBox* m_useInvoice = nullptr;
    QLineEdit* m_location = nullptr;
    QLabel* m_locationCaption = nullptr;
    QWidget* m_address = nullptr;
    QLabel* m_balance = nullptr;
    QLabel* m_trend = nullptr;
    QLabel* m_balanceCaption = nullptr;
    QLabel* m_trendCaption = nullptr;
    QFrame* m_badInfo = nullptr;
    std::array<QLabel*, 2> m_headings{};
    std::array<QLabel*, 3> m_page1Captions{};
    QToolButton* m_searchButton = nullptr;
    SearchStrip* m_search = nullptr;
    UCScheduleDefs* m_schedule = nullptr;
    QLabel* m_depositsCaption = nullptr;
    QTableWidget* m_deposits = nullptr;
    std::unique_ptr<CustomerHistoryLogic> m_history;
    CustomerReportsPage* m_reports = nullptr;
    CustomerAnalysisPage* m_analysis = nullptr;
};
