#pragma once

#include "OrderWindowLayout.h"
#include "OrderWindowLogic.h"
#include "TouchGlide.h"
#include "TouchPicture.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

class FramePlacement;
class QLabel;
class QLineEdit;
class TavloShell;
class UCCategorySelector;
class UCCloseOrder;
class UCDateScanner;
class UCItemSelector;
class UCListSelector;
class UCOrderDetail;
class UCPropertySelector;
class UCWButton;

// The touch window of one order: header strip, item panel (categories, items, quick-add
// buttons, search box) or info panel, the lines list with its totals, the options panel, the
// checkout panel and eight operation buttons. Made once per window slot by Open and then kept:
// closing hides it and frees its slot, the next order of the slot binds it again. The writes
// are OrderWindowLogic's; this window asks, shows its messages and closes. UI thread.
class FormOrderManager : public QWidget
{
    Q_OBJECT
public:
    FormOrderManager(TavloShell& shell, QWidget* parent = nullptr);
    ~FormOrderManager() override;

    // Said once a run, after a save at a kitchen stage, while no kitchen printer is chosen.
    static constexpr char kNoKitchenPrinterText[] =
        "Sipariş kaydedildi, ancak mutfak (iş emri) yazıcısı seçilmediği için mutfağa yazdırılmadı.\n\n"
        "Mutfak yazıcısını TavloConsole'da \"Tanımlar ve Ayarlar\" > \"Ayarlar ve Tercihler\" > \"Basım / Yazdırma "
        "Kuralları\" sayfasındaki \"3. İş Emri (Mutfak/Atölye) Yazıcıları (Tavlo)\" bölümünden seçebilirsiniz.";

    // Opens the order in its slot's window (made when the slot has none) or brings its open
    // window forward. The slot, -1 when every slot is taken or the order cannot be shown.
    // `defaultLinesAdded`: the order got default lines when it was made (printed at its first save).
    // `opener`: the window that asks (it may be null), `source`: what it is to the order.
    static int Open(TavloShell& shell, QObject* opener, OrderWindowLogic::Source source, qint32 order, qint32 call,
                    bool autoPrint, bool defaultLinesAdded = false);

    // Binds the window to an order and shows it; an order that cannot be read gives the touch
    // message and frees the slot again. A dine-in floor that opens an order waits for it: it is
    // disabled until the window releases its slot.
    void Set_Form_Parameters(int slot, qint32 order, qint32 call, bool autoPrint, QObject* opener,
                             OrderWindowLogic::Source source);
    void OpenItemProperties();
    void CloseItemProperties();
    // The open options panel's choice taken as "Uygula" takes it; false (the panel stays open)
    // when its quantity cannot be read.
    bool Take_Item_Properties();
    void Display_Order_Status();

    // What follows the database's text when a save's outcome is unknown: the stored bill was read
    // again and is shown, or could not be read yet (the next "Kaydet" reads it and writes nothing).
    static constexpr char kUnknownShownText[] = "Pencere adisyonun kayıtlı hâlini gösteriyor; eksik olan varsa "
                                                "ekleyip yeniden kaydedin.";
    static constexpr char kUnknownUnreadText[] = "Adisyonun kayıtlı hâli okunamadı. \"Kaydet\" önce kayıtlı hâli "
                                                 "okuyup gösterecek, hiçbir şey yazmayacak.";
    // What the server told of that save's commit, after the texts above.
    static constexpr char kCommitStoredText[] = "Sunucu kaydın tamamlandığını bildirdi: sipariş kaydedildi.";
    static constexpr char kCommitStoredKitchenText[] = "Sunucu kaydın tamamlandığını bildirdi: sipariş kaydedildi ve "
                                                       "mutfak fişi yazıcıya gönderildi.";
    static constexpr char kCommitNotStoredText[] = "Sunucu bu kaydın tamamlanmadığını bildirdi: bu kayıttan hiçbir "
                                                   "şey saklanmadı.";
    static constexpr char kKitchenOwedText[] = "Kayıt tamamlandıysa mutfak fişi, sunucu kaydın sonucunu bildirince "
                                               "yazdırılacak.";
    // The whole message of an unknown outcome.
    static QString Unknown_Text(const OrderWindowLogic::Result& result);

    // The operation buttons: 0 "Kapat", 1 "Kaydet", 2 "Bilgiler", 3 "Ürünler", 4 "Hesap Kapat",
    // 5 "Sipariş İptali", 6 "Fiş Yazdır", 7 "Etiket Dök".
    void Operation(int index);
    // A quick-add button pressed.
    void Quick_Add(int index);

    OrderWindowLogic& logic() { return m_logic; }
    UCOrderDetail* detail() const { return m_detail; }
    UCItemSelector* items() const { return m_items; }
    UCCategorySelector* categories() const { return m_categories; }
    UCCloseOrder* checkout() const { return m_checkout; }
    UCPropertySelector* options() const { return m_options; }
    UCWButton* operationButton(int index) const { return m_operations[size_t(index)]; }
    UCWButton* quickButton(int index) const { return m_quick[size_t(index)]; }
    QLineEdit* searchBox() const { return m_search; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* headerStrip() const { return m_header; }
    QLabel* totalsLabel() const { return m_totals; }
    QWidget* itemPanel() const { return m_itemPanel; }
    QWidget* infoPanel() const { return m_infoPanel; }
    QWidget* checkoutPanel() const { return m_checkoutPanel; }
    QWidget* optionsPanel() const { return m_optionsPanel; }
    bool sliding() const { return m_optionsSlide.Running() || m_checkoutSlide.Running(); }
    bool checkoutOpen() const { return m_checkoutOpen; }

signals:
    // The window released its slot (call, order; order -1 when it deleted its new order), with
    // the window that had opened it and what that was to the order: the openers listen.
    void Order_Form_Closed(qint32 call, qint32 order, QObject* opener, OrderWindowLogic::Source source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build_Item_Panel();
    void Build_Info_Panel();
    void Arrange_Controls();
    void Show_Fields();
    void Set_Editable(bool editable);
    void Draw_Header();
    void Draw_Totals(int pieces, Money grand, Money selected);
    void Totals_Changed();
    // Slides `panel` in beside the lines list on the interface timer; `done` runs at its final place.
    void Slide_In(QWidget* panel, OrderWindowLayout::Panel kind, TouchGlide& slide, std::function<void()> done);
    void Item_Selected(int category, int item);
    void Show_Quantity_Buttons(int unit);
    void Run_Item_Search();
    void Open_Checkout();
    void Checkout_Complated(bool accepted);
    void Cancel();
    void Fiche(bool labels);
    // Shows what a write came back with; true when it was written.
    bool Report(const OrderWindowLogic::Result& result);
    void Release();
    void Message(const QString& icon, const QString& text);

    TavloShell& m_shell;
    TavloContext& m_ctx;
    UCOrderDetail* m_detail;
    FramePlacement* m_placement = nullptr;
    OrderWindowLogic m_logic;
    QPointer<QObject> m_opener;
    bool m_closingByButton = false;
    bool m_checkoutOpen = false;
    bool m_releasing = false;
    int m_category = -1;
    int m_item = -1;
    int m_countdown = 10;
    QTimer m_searchTimer;

    QLabel* m_header;
    QLabel* m_totals;
    QWidget* m_itemPanel;
    QWidget* m_infoPanel;
    UCCategorySelector* m_categories;
    UCItemSelector* m_items;
    QLineEdit* m_search;
    std::array<UCWButton*, 6> m_quick{};
    std::array<UCWButton*, 8> m_operations{};
    std::array<QLineEdit*, 2> m_address{};
    QLineEdit* m_note;
    QLineEdit* m_loyalty;
    QLabel* m_balance;
    QLabel* m_status;
    UCDateScanner* m_target;
    UCListSelector* m_courier;
    UCListSelector* m_payMethod;
    UCListSelector* m_service;
    QWidget* m_serviceBox;
    QWidget* m_optionsPanel;
    UCPropertySelector* m_options;
    std::array<UCWButton*, 2> m_optionButtons{};
    QWidget* m_checkoutPanel;
    UCCloseOrder* m_checkout;
    bool m_filling = false;
    TouchGlide m_optionsSlide;
    TouchGlide m_checkoutSlide;
    std::array<TouchPicture, 7> m_headerPictures; // see kHeaderPictures
};
