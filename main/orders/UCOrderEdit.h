#pragma once

#include "OrderEditLogic.h"

#include <QFrame>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class Database;
class QAction;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTableWidget;
class SearchStrip;
class UCCustomerSelector;
class UCItemSelector;
class UCListSelector;
class UCLocationText;

// The order editor's window: the header fields, the lines grid with the item picker beside it
// and the command buttons. Everything it decides is asked of OrderEditLogic; the window only
// moves values between its fields and the logic and shows the results.
class UCOrderEdit : public QWidget
{
    Q_OBJECT
public:
    // The list sources of the selectors ("key|text" joined by TAB) and the customer picker's
    // telephone masks.
    struct Sources {
        QString Status_List;
        QString Porter_List;
        QString Pay_Type_List;
        QString Dispatch_List;       // "000|Derhal Sevk" is put before it
        bool Dispatch_Mode = false;  // dispatch groups in use: the group selector shows
        QString Phone_Display_Mask;
        QStringList Phone_Valid_Masks;
        std::array<QString, 9> Pay_Type_Names; // a box shows only for a named pay type
        bool Order_Detail_Module = true;      // the lines area and the splitter
        bool Collection_Detail_Module = true; // the collected tick and the payment boxes
        bool Scan_Pieces = false;             // the pieces field without the collection panel
        bool Service_Style = false;           // orders worded as service requests
        std::array<QString, 3> Slip_Templates; // paths of the three order-slip templates
        // The numbers of customers, items and employees above 0, when the editor is shown;
        // unset: taken as present.
        std::function<std::array<long, 3>()> Record_Counts;
    };

    UCOrderEdit(OrderEditLogic& logic, Database& db, const Sources& sources, QWidget* parent = nullptr);

    // What follows the database's text when a save's outcome is unknown: the stored order was
    // read again and is shown; a new order was found not stored and the window keeps it; or
    // nothing could be read yet (the next save reads it and writes nothing).
    static constexpr char kUnknownShownText[] = "Pencere siparişin kayıtlı hâlini gösteriyor (başlık ve satırlar); "
                                                "eksik olan varsa ekleyip yeniden kaydedin.";
    static constexpr char kUnknownNotStoredText[] = "Sipariş kayıtlı değil; pencere girileni koruyor, lütfen yeniden "
                                                    "kaydedin.";
    static constexpr char kUnknownUnreadText[] = "Siparişin kayıtlı hâli okunamadı. Bir sonraki kayıt önce kayıtlı "
                                                 "hâli okuyup gösterecek, hiçbir şey yazmayacak.";

    // Shows a refusal or failure; a message box unless a host or test sets another.
    void setMessageHandler(std::function<void(const QString&)> show) { m_showMessage = std::move(show); }
    // Asks a Yes/No question (title, text); a message box unless a host or test sets another.
    void setQuestionHandler(std::function<bool(const QString&, const QString&)> ask) { m_ask = std::move(ask); }
    // Asks a Yes/No/Cancel question (title, text) and gives 6 Yes, 7 No or 2 Cancel; a message
    // box unless a host or test sets another.
    void setChoiceHandler(std::function<int(const QString&, const QString&)> choose) { m_choose = std::move(choose); }
    // Where slips go to be printed; no printing without one.
    void setPrintHandoff(Order_Print_Handoff* handoff) { m_print = handoff; }

    bool Load_Order(long order);
    void Start_New_Order();
    bool Save_Order();
    void Init_FormFields();
    bool OnEditMode() const { return m_logic.Edit_State() == 2; }
    // Offers to save pending changes: 6 saved, 7 dropped, 2 cancelled (stay), -1 none pending.
    int QuerySaveChanges();
    // A customer card was saved elsewhere: when it is the shown customer, offer to take it over.
    void CustomerEdited(long customer);
    void SwitchToMe();
    // The courier list read again (couriers made or changed); the chosen one stays.
    void Refresh_Couriers(const QString& porterList);
    UCListSelector* courierSelector() const { return m_courier; }
    // Whether an order can be entered (customers and items exist); draws the matching hint.
    bool Test_Parameters();
    // Prepares the print buttons from the slip templates.
    void Enable_Print_Buttons();
    void Arrange_Controls();
    double headerShare() const { return m_share; }

    // The parts, for the host's layout and for tests.
    UCCustomerSelector* customerPicker() const { return m_customer; }
    UCListSelector* statusSelector() const { return m_status; }
    QTableWidget* linesGrid() const { return m_grid; }
    QMenu* linesMenu() const { return m_lineMenu; }
    UCItemSelector* itemPicker() const { return m_picker; }
    QLineEdit* field(int index) const { return m_text.at(size_t(index)); }
    QLineEdit* paymentBox(int box) const { return m_pay.at(size_t(box)); }
    QCheckBox* collectedTick() const { return m_collected; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* balanceLabel() const { return m_balance; }
    QPushButton* commandButton(int index) const { return m_commands.at(size_t(index)); }
    QPushButton* newButton() const { return m_new; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* pageButton() const { return m_pageButton; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* advancedSearchButton() const { return m_advancedButton; }
    SearchStrip* searchBox() const { return m_search; }
    QFrame* printPanel() const { return m_printPanel; }
    QPushButton* printPanelButton(int index) const { return m_printButtons.at(size_t(index)); }
    QWidget* splitter() const { return m_slider; }
    QWidget* headerArea() const { return m_headerArea; }
    QScrollArea* headerPage() const { return m_scroll; }
    QLabel* hint() const { return m_hint; }
    QPushButton* recalcButton() const { return m_recalc; }
    QFrame* alertPanel() const { return m_alert; }
    QPushButton* alertButton(bool yes) const { return yes ? m_alertYes : m_alertNo; }

    // Grid columns.
    // The three quantities under the style's captions (a quantity without a caption is hidden);
    // a line sold by the tills shows its count under the first and its portion apart.
    enum Column { ColItem, ColDescription, ColPortion, ColQuantity, ColQuantity2, ColQuantity3, ColUnitPrice,
                  ColDiscount, ColTotal, ColumnCount };
    // Header text fields, in this order.
    enum Field { Address, AddressDescription, Pieces, ActionDate, OrderTime, TargetDate, TargetWindow,
                 Note, CancelReason, ComplaintNote, FieldCount };

signals:
    void LastRecordChanged(long order);
    void NewRecordAdded(long order);
    void RecordDeleted(long order);
    void RequestNext();
    void RequestPrevious();
    void StatusChanged(long order, int newStatus, int oldStatus);
    void LocateCustomer(long customer);
    // Typed search text after one second's pause, or the advanced-search request.
    void SearchTermChange(const QString& term);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The editor's bands, built in this order: the header page, the lines, the toolbar, the
    // search, the print panel and the alert; then the fields' and the lines' connections.
    void buildHeaderPage();
    // The header page's rows: the order's fields, then the collection's (checkbox, payments,
    // totals). Each row goes under the last; `row` is the next free one.
    void buildOrderRows(QGridLayout* header, int& row);
    void buildCollectionRows(QGridLayout* header, int& row);
    QLabel* headerRow(QGridLayout* header, int& row, const QString& caption, QWidget* w, QWidget* second = nullptr);
    void buildLinesGrid();
    void buildToolbar();
    void buildSearch();
    void buildPrintPanel();
    void buildAlert();
    void connectFields();
    void connectLines();
    // The logic's questions, unless its owner answers them already.
    void answerQuestions();
    void Print_Order_Slip(int templateIndex);
    void printClicked();
    void commandUsed();
    // Tells the list what a save stored: `before` the order shown before it (0: a new one).
    void announce(long before, int oldStatus);
    // Checks a date or time field after a key or on leaving it; false when it is invalid.
    bool checkField(int field);
    void Check_Target_Time();
    void resetChecks();
    void recalcClicked();
    void alertAnswered(bool yes);
    void setPageShown(bool shown);
    // Offers to save pending changes (Yes saves and stops tracking them); the answer, or -1
    // when nothing is pending.
    int askSave(const QString& text);
    int choose(const QString& title, const QString& text);
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;
    static constexpr int kCancel = 2;
    void showHeader();
    void readHeader();
    void showLines();
    void showTotals();
    void changed();
    void enableCommands();
    void cellCommitted(int row, int column);
    void customerChosen(long customer);
    void saveClicked(bool startNew);
    void cancelClicked();
    void deleteClicked();
    void message(const QString& text);
    bool ask(const QString& title, const QString& text);
    // The lines chosen in the grid (its selection, else its current line), in order.
    std::vector<int> selectedLines() const;
    // Removes the chosen lines after the question.
    void deleteLines();
    // The line menu's "Müşteri varsayılanı ata": the current line's item becomes the shown
    // customer's default item, after the question.
    void addCustomerDefaultCommand();
    void setCustomerDefault();
    void showAll();
    void showCustomer(long customer);

    OrderEditLogic& m_logic;
    Database& m_db;
    Sources m_sources;
    bool m_filling = false;
    std::function<void(const QString&)> m_showMessage;
    std::function<bool(const QString&, const QString&)> m_ask;
    std::function<int(const QString&, const QString&)> m_choose;
    Order_Print_Handoff* m_print = nullptr;
    double m_share = 1;
    bool m_dragging = false;
    bool m_severalTemplates = false;
    std::vector<int> m_templates;
    long m_changedCustomer = -1;
    std::array<bool, FieldCount> m_invalid{};

    UCCustomerSelector* m_customer = nullptr;
    UCListSelector* m_status = nullptr;
    UCListSelector* m_courier = nullptr;
    UCListSelector* m_payMethod = nullptr;
    UCListSelector* m_group = nullptr;
    UCLocationText* m_location = nullptr;
    std::array<QLineEdit*, FieldCount> m_text{};
    std::array<QLineEdit*, 9> m_pay{};
    QCheckBox* m_collected = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_balance = nullptr;
    QLabel* m_delivery = nullptr;
    QTableWidget* m_grid = nullptr;
    QMenu* m_lineMenu = nullptr;
    std::array<QAction*, 3> m_lineActions{}; // "Kopyala", "Yapıştır", "Sil"
    QAction* m_customerDefault = nullptr;    // "Müşteri varsayılanı ata"
    std::vector<Order_Line> m_copied;
    UCItemSelector* m_picker = nullptr;
    std::array<QPushButton*, 6> m_commands{}; // save, save and new, cancel, previous, next, print
    QPushButton* m_new = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_pageButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_advancedButton = nullptr;
    SearchStrip* m_search = nullptr;
    QFrame* m_printPanel = nullptr;
    std::array<QPushButton*, 3> m_printButtons{};
    QWidget* m_headerArea = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_page = nullptr;
    QLabel* m_hint = nullptr;
    QFrame* m_slider = nullptr;
    QPushButton* m_recalc = nullptr;
    QFrame* m_alert = nullptr;
    QPushButton* m_alertYes = nullptr;
    QPushButton* m_alertNo = nullptr;
    std::vector<QWidget*> m_collectionPanel; // the tick, the boxes and their labels
};
