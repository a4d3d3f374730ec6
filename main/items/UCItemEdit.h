#pragma once

#include "ItemCardLogic.h"
#include "ModuleDBTreeSelector.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class SearchStrip;
class QTimer;
class QToolButton;
class UCDBTreeSelector;
class UCIProperties;
class UCPromoDefs;
class UCItemHistory;
class UCItemRecipe;
class UCItemPictureArea;

// The item card: pages behind a row of tabs, the record buttons and the search box, bound to
// an ItemCardLogic. Questions and messages are titled "Ordolin"; database errors of a command
// are shown in a box and leave the card as it was.
class UCItemEdit : public QWidget
{
    Q_OBJECT
public:
    enum Button { Btn_Save, Btn_Save_New, Btn_Undo, Btn_New, Btn_Delete, Btn_Previous, Btn_Next, Btn_Count };

    // `unitListSource`: the unit list as "key|text" entries joined by TAB. The short-cut
    // term is editable in the console mode only.
    UCItemEdit(Database& db, ItemCardLogic::Environment env, const ModuleDBTreeSelector::Code_Tree_Caches* codeTrees,
               const QString& unitListSource, bool consoleMode, QWidget* parent = nullptr);
    ~UCItemEdit() override;

    void BuildControls();
    void SetPreferedRegion(const QString& category) { m_logic->SetPreferedRegion = category; }
    void Delete_Item_Record();
    // Clears the card after offering to save a changed one; false when the user cancelled.
    bool Init_FormFields();
    void Load_Item(long key);
    // Saves the card; the saved key, 0 when the save failed.
    long Save_Item(long key);

    ItemCardLogic& logic() { return *m_logic; }
    QPushButton* button(Button b) const { return m_buttons[size_t(b)]; }
    QLineEdit* codeBox() const { return m_code; }
    QLineEdit* descriptionBox() const { return m_description; }
    QLineEdit* priceBox(int rank) const { return m_prices[size_t(rank)]; }
    UCDBTreeSelector* categorySelector() const { return m_category; }
    int currentPage() const;
    // Takes the picture of a chosen file: refused with a message when it is too large, kept
    // silently as before when the file holds no picture.
    void Choose_Picture(const QString& fileName);
    UCItemPictureArea* pictureArea() const { return m_picture; }
    UCItemPictureArea* thumbnailArea() const { return m_thumbnail; }
    UCItemHistory* history() const { return m_history; }
    UCItemRecipe* recipe() const { return m_recipe; }
    void Show_Page(int page) { switchPage(page); }

signals:
    void LastRecordChanged(long key);
    void NewRecordAdded(long key);
    void RecordDeleted(long key);
    void RequestNext();
    void RequestPrevious();
    void RecordsChanged();
    void SearchTermChange(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tabs, then one builder a page in the tabs' order, the buttons; then the connections.
    void buildPages();
    void buildRecordPage();
    void buildAccountsPage();
    void buildEmbeddedPages();
    void connectEdits();
    void connectButtons();
    void switchPage(int page);
    void showFromLogic();
    void takeIntoLogic();
    void edited();
    void checkCode(Qt::FocusReason reason);
    void updateButtons();
    void unitLabels();
    void newItem();
    void undo();
    void choosePictureFile();
    void drawPictures();
    void resetHistory();
    int ask(const QString& text, int buttons, int icon);
    void reportError(const QString& text);

    std::unique_ptr<ItemCardLogic> m_logic;
    const ModuleDBTreeSelector::Code_Tree_Caches* m_codeTrees;
    QString m_unitSource;
    bool m_consoleMode;
    bool m_binding = false;
    QString m_checkedCode; // the code as loaded or last checked
    bool m_codeMessageQueued = false;

    std::array<QToolButton*, 6> m_tabs{};
    std::array<QPushButton*, Btn_Count> m_buttons{};
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_description = nullptr;
    UCDBTreeSelector* m_category = nullptr;
    QLineEdit* m_barcode = nullptr;
    QLineEdit* m_shortCut = nullptr;
    QComboBox* m_unit = nullptr;
    std::array<QLineEdit*, ItemCardLogic::kPrices> m_prices{};
    std::array<QLabel*, ItemCardLogic::kPrices> m_priceCaptions{};
    QLineEdit* m_vat = nullptr;
    QLineEdit* m_vat2 = nullptr;
    QCheckBox* m_vatIncluded = nullptr;
    QCheckBox* m_orderDefault = nullptr;
    QCheckBox* m_passive = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    std::array<QLineEdit*, ItemCardLogic::kAccounts> m_accounts{};
    std::array<QRadioButton*, 2> m_types{};
    std::array<QRadioButton*, 3> m_deposits{};
    QLineEdit* m_depositBox = nullptr;
    std::array<QLineEdit*, ItemCardLogic::kExternalCodes> m_external{};
    UCIProperties* m_options = nullptr;
    UCPromoDefs* m_promotions = nullptr;
    UCItemPictureArea* m_picture = nullptr;
    UCItemPictureArea* m_thumbnail = nullptr;
    UCItemHistory* m_history = nullptr;
    UCItemRecipe* m_recipe = nullptr;
    QToolButton* m_searchButton = nullptr;
    SearchStrip* m_search = nullptr;
};

// An area of the card's picture or thumbnail: a light grey checkerboard in a frame, the
// picture over it (centred and shrunk to fit, or unscaled at 8, 8), a double click calls back.
class UCItemPictureArea : public QWidget
{
public:
    UCItemPictureArea(c32bppDIB& picture, int square, bool thumbnail, QWidget* parent = nullptr);
    void setOnDoubleClick(std::function<void()> handler) { m_onDoubleClick = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    c32bppDIB& m_picture;
    int m_square;
    bool m_thumbnail;
    std::function<void()> m_onDoubleClick;
};
