/*
 * Edits one item record on a six-page card whose data and database work live in ItemCardLogic.
 * Values travel in two directions: showFromLogic fills the widgets from the logic, and
 * takeIntoLogic reads them back before a save, a delete or a fresh card. Edits arrive at edited(),
 * which marks the logic changed and enables the save and undo buttons, unless m_binding says the
 * widgets are being filled by the program. Loading or clearing a card with changes (Edit_State 2)
 * first asks whether to save them, and a failed save stops the action. Signals tell the owner
 * which record was saved, added or deleted.
 */
#include "UCItemEdit.h"

#include "SearchStrip.h"
#include "Texts.h"

#include "DbError.h"
#include "UCItemHistory.h"
#include "UCItemRecipe.h"
#include "PainterSurface.h"
#include "UCDBTreeSelector.h"
#include "UCIProperties.h"
#include "UCPromoDefs.h"

#include <algorithm>
#include <utility>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <span>

namespace {

using Texts::kCrLf;
// Indexed by page number, so the order must match the order in which the pages are added to the
// stack.
const char* const kTabCaptions[6] = {"Ürün Kaydı", "Gelişmiş", "Ürün Özellikleri", "Üretim Reçetesi",
                                     "Zamanlı Promosyonlar", "Raporlar"};
// Caption i labels box i, which is read from and written to Accounts[i] of the logic; reordering
// the captions alone would mislabel the stored accounts.
const char* const kAccountCaptions[ItemCardLogic::kAccounts] = {"153 Ticari Mallar", "600 Yurt İçi Satışlar",
                                                               "610 Satıştan İadeler", "191 İndirilecek KDV",
                                                               "391 Hesaplanan KDV"};
const char* const kDepositCaptions[3] = {"Depozitosuz Ürün", "Depozitolu Ürün (Asıl Ürün)", "Depozito Stoğu Kaydı"};

QLabel* caption(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

} // namespace

// The logic is created before the pages because they are handed its picture, options, recipe and
// other parts. The pages must in turn exist before showFromLogic writes the blank card into them.
UCItemEdit::UCItemEdit(Database& db, ItemCardLogic::Environment env,
                       const ModuleDBTreeSelector::Code_Tree_Caches* codeTrees, const QString& unitListSource,
                       bool consoleMode, QWidget* parent)
    : QWidget(parent), m_logic(std::make_unique<ItemCardLogic>(db, std::move(env))), m_codeTrees(codeTrees),
      m_unitSource(unitListSource), m_consoleMode(consoleMode)
{
    buildPages();
    m_logic->Init_FormFields();
    showFromLogic();
    switchPage(0);
    updateButtons();
}

UCItemEdit::~UCItemEdit() = default;

void UCItemEdit::buildPages()
{
    auto* outer = new QVBoxLayout(this);
    auto* tabRow = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        m_tabs[size_t(i)] = new QToolButton(this);
        m_tabs[size_t(i)]->setText(QString::fromUtf8(kTabCaptions[i]));
        // The tabs stay disabled until BuildControls is called; the constructor shows page 0 by
        // calling switchPage itself.
        m_tabs[size_t(i)]->setEnabled(false);
        tabRow->addWidget(m_tabs[size_t(i)]);
        connect(m_tabs[size_t(i)], &QToolButton::clicked, this, [this, i] { switchPage(i); });
    }
    tabRow->addStretch(1);
    m_searchButton = new QToolButton(this);
    m_searchButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    tabRow->addWidget(m_searchButton);
    outer->addLayout(tabRow);

    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    // The call order fixes the page numbers: record 0, accounts 1, then options, recipe,
    // promotions and history as 2 to 5. switchPage relies on these numbers.
    buildRecordPage();
    buildAccountsPage();
    buildEmbeddedPages();

    auto* buttonRow = new QHBoxLayout;
    // The captions follow the Btn_ constants. The double ampersand shows as a single one, since
    // one alone would mark a shortcut key, and the two empty captions belong to the arrow buttons,
    // which get icons below.
    const char* const captions[Btn_Count] = {"Kaydet", "Kaydet && Yeni", "Vazgeç", "Yeni Ürün", "Sil", "", ""};
    for (int i = 0; i < Btn_Count; ++i) {
        m_buttons[size_t(i)] = new QPushButton(QString::fromUtf8(captions[i]), this);
        buttonRow->addWidget(m_buttons[size_t(i)]);
    }
    m_buttons[Btn_Previous]->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    m_buttons[Btn_Next]->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    outer->addLayout(buttonRow);

    m_search = new SearchStrip(this);
    connect(m_searchButton, &QToolButton::clicked, m_search, &SearchStrip::Open);
    connect(m_search, &SearchStrip::TermSettled, this, &UCItemEdit::SearchTermChange);

    // Connected only after the boxes are built and filled with their choices, so adding units to
    // the combo does not count as an edit.
    connectEdits();
    connectButtons();
}

void UCItemEdit::buildRecordPage()
{
    // Page 0: the record.
    auto* page0 = new QWidget;
    auto* g0 = new QGridLayout(page0);
    int row = 0;
    // Places a caption and a box spanning the other three columns, then moves row on; row is
    // captured by reference, so the calls must come in the order of display.
    const auto addRow = [&](const QString& text, QWidget* box) {
        g0->addWidget(caption(text, page0), row, 0);
        g0->addWidget(box, row++, 1, 1, 3);
    };
    m_code = new QLineEdit(page0);
    m_code->setMaxLength(50);
    addRow(QStringLiteral("Ürün Kodu :"), m_code);
    m_description = new QLineEdit(page0);
    addRow(QStringLiteral("Tanımı :"), m_description);
    m_category = new UCDBTreeSelector(m_codeTrees, page0);
    m_category->setSource(QStringLiteral("CATEGORIES"));
    addRow(QStringLiteral("Departman :"), m_category);
    m_barcode = new QLineEdit(page0);
    addRow(QStringLiteral("Barkodu :"), m_barcode);
    m_shortCut = new QLineEdit(page0);
    // Laid out by hand instead of with addRow because the caption has to be hidden together with
    // its box outside the console mode.
    auto* shortCutCaption = caption(QStringLiteral("Kısayol Terimi :"), page0);
    g0->addWidget(shortCutCaption, row, 0);
    g0->addWidget(m_shortCut, row++, 1, 1, 3);
    shortCutCaption->setVisible(m_consoleMode);
    m_shortCut->setVisible(m_consoleMode);
    m_unit = new QComboBox(page0);
    // Entries are separated by tabs, each a number and a name around a bar: "3|Kg" shows Kg and
    // stores 3 as the item data. showFromLogic and takeIntoLogic work with that number, not with
    // the position in the list.
    for (const QString& entry : m_unitSource.split(u'\t', Qt::SkipEmptyParts)) {
        const qsizetype bar = entry.indexOf(u'|');
        m_unit->addItem(entry.mid(bar + 1), entry.left(bar).toInt());
    }
    addRow(QStringLiteral("Ölçü Birimi : "), m_unit);
    g0->addWidget(caption(QStringLiteral("Satış Fiyatları :"), page0), row++, 0);
    for (int i = 0; i < ItemCardLogic::kPrices; ++i) {
        m_prices[size_t(i)] = new QLineEdit(page0);
        m_prices[size_t(i)]->setAlignment(Qt::AlignRight);
        // The filter selects the text on entry and reformats the price on leaving.
        m_prices[size_t(i)]->installEventFilter(this);
        m_priceCaptions[size_t(i)] = caption(QStringLiteral("Kademe (%1) : ").arg(i + 1), page0);
        // Prices run two to a line, each with a caption and a box: index 3 lands on the second
        // line, caption in column 2 and box in column 3.
        g0->addWidget(m_priceCaptions[size_t(i)], row + i / 2, (i % 2) * 2);
        g0->addWidget(m_prices[size_t(i)], row + i / 2, (i % 2) * 2 + 1);
    }
    // Steps over the lines used by the prices; three lines hold up to six of them, so more prices
    // need a larger step here.
    row += 3;
    m_vat = new QLineEdit(page0);
    m_vat2 = new QLineEdit(page0);
    g0->addWidget(caption(QStringLiteral("Satış KDV   : "), page0), row, 0);
    g0->addWidget(m_vat, row, 1);
    g0->addWidget(caption(QStringLiteral("Alış KDV     : "), page0), row, 2);
    g0->addWidget(m_vat2, row++, 3);
    m_vatIncluded = new QCheckBox(QStringLiteral("Kdv Dahil"), page0);
    m_orderDefault = new QCheckBox(QStringLiteral("Sipariş Varsayılanı"), page0);
    m_passive = new QCheckBox(QStringLiteral("Pasif Ürün"), page0);
    g0->addWidget(m_vatIncluded, row, 1);
    g0->addWidget(m_orderDefault, row, 2);
    g0->addWidget(m_passive, row++, 3);
    m_notes = new QPlainTextEdit(page0);
    addRow(QStringLiteral("Notlar :"), m_notes);
    auto* scroll0 = new QScrollArea;
    scroll0->setWidgetResizable(true);
    scroll0->setWidget(page0);
    m_pages->addWidget(scroll0);
}

void UCItemEdit::buildAccountsPage()
{
    // Page 1: accounts, item type, deposit and external codes.
    auto* page1 = new QWidget;
    auto* v1 = new QVBoxLayout(page1);
    auto* accounts = new QGroupBox(QStringLiteral("TDM Hesapları"), page1);
    auto* ga = new QGridLayout(accounts);
    for (int i = 0; i < ItemCardLogic::kAccounts; ++i) {
        m_accounts[size_t(i)] = new QLineEdit(accounts);
        ga->addWidget(caption(QString::fromUtf8(kAccountCaptions[i]), accounts), i, 0);
        ga->addWidget(m_accounts[size_t(i)], i, 1);
    }
    v1->addWidget(accounts);
    auto* type = new QGroupBox(QStringLiteral("Üretim Nesnesi"), page1);
    auto* gt = new QVBoxLayout(type);
    m_types[0] = new QRadioButton(QStringLiteral("Mamul Madde"), type);
    m_types[1] = new QRadioButton(QStringLiteral("Hammadde / Yarı Mamul"), type);
    gt->addWidget(m_types[0]);
    gt->addWidget(m_types[1]);
    v1->addWidget(type);
    auto* pictures = new QGroupBox(QStringLiteral("Ürün Görseli"), page1);
    auto* gp = new QGridLayout(pictures);
    // Chosen pictures are below 300 x 300, so the area shows them unscaled.
    m_picture = new UCItemPictureArea(m_logic->Picture(), ItemCardLogic::kPictureLimit, false, pictures);
    m_picture->setOnDoubleClick([this] { choosePictureFile(); });
    m_thumbnail = new UCItemPictureArea(m_logic->Thumbnail(), 80, true, pictures);
    // The large picture spans two rows so that the thumbnail can sit at the top beside it.
    gp->addWidget(m_picture, 0, 0, 2, 1);
    gp->addWidget(m_thumbnail, 0, 1, Qt::AlignTop);
    gp->addWidget(caption(QStringLiteral("Görsel seçmek için alana çift tıklayın"), pictures), 2, 0, 1, 2);
    v1->addWidget(pictures);
    auto* deposit = new QGroupBox(QStringLiteral("Depozito Yöntemi"), page1);
    auto* gd = new QGridLayout(deposit);
    for (int i = 0; i < 3; ++i) {
        m_deposits[size_t(i)] = new QRadioButton(QString::fromUtf8(kDepositCaptions[i]), deposit);
        gd->addWidget(m_deposits[size_t(i)], i, 0, 1, 2);
    }
    m_depositBox = new QLineEdit(deposit);
    gd->addWidget(caption(QStringLiteral("Depozito Stoğu :"), deposit), 3, 0);
    gd->addWidget(m_depositBox, 3, 1);
    v1->addWidget(deposit);
    auto* external = new QGroupBox(QStringLiteral("Dış Kodlar"), page1);
    auto* ge = new QGridLayout(external);
    for (int i = 0; i < ItemCardLogic::kExternalCodes; ++i) {
        m_external[size_t(i)] = new QLineEdit(external);
        ge->addWidget(m_external[size_t(i)], i / 2, i % 2);
    }
    v1->addWidget(external);
    v1->addStretch(1);
    auto* scroll1 = new QScrollArea;
    scroll1->setWidgetResizable(true);
    scroll1->setWidget(page1);
    m_pages->addWidget(scroll1);
}

void UCItemEdit::buildEmbeddedPages()
{
    // Pages 2 to 5: options, recipe, promotions, history.
    m_options = new UCIProperties(m_logic->db(), m_logic->Options);
    m_pages->addWidget(m_options);
    m_recipe = new UCItemRecipe(m_logic->db(), m_logic->Recipe);
    m_pages->addWidget(m_recipe);
    m_promotions = new UCPromoDefs(m_logic->Promotions);
    m_pages->addWidget(m_promotions);
    m_history = new UCItemHistory(m_logic->History);
    m_pages->addWidget(m_history);
}

void UCItemEdit::connectEdits()
{
    // Edits mark the card changed.
    for (QLineEdit* box : {m_code, m_description, m_barcode, m_shortCut, m_vat, m_vat2})
        connect(box, &QLineEdit::textEdited, this, &UCItemEdit::edited);
    // The three arrays may differ in length, so spans let one loop serve them all.
    for (auto& boxes : {std::span<QLineEdit*>(m_prices), std::span<QLineEdit*>(m_accounts), std::span<QLineEdit*>(m_external)})
        for (QLineEdit* box : boxes)
            connect(box, &QLineEdit::textEdited, this, &UCItemEdit::edited);
    connect(m_notes, &QPlainTextEdit::textChanged, this, &UCItemEdit::edited);
    for (QCheckBox* box : {m_vatIncluded, m_orderDefault, m_passive})
        connect(box, &QCheckBox::toggled, this, &UCItemEdit::edited);
    for (QRadioButton* r : m_types)
        connect(r, &QRadioButton::toggled, this, &UCItemEdit::edited);
    // A change of choice fires twice, once for the button going off and once for the one coming
    // on. The box for the deposit item is open only while the second choice is checked.
    for (QRadioButton* r : m_deposits)
        connect(r, &QRadioButton::toggled, this, [this] {
            m_depositBox->setEnabled(m_deposits[1]->isChecked());
            edited();
        });
    // The typed text goes to the logic at once, so takeIntoLogic does not read this box again. A
    // database error is reported, and the card still counts as edited.
    connect(m_depositBox, &QLineEdit::textEdited, this, [this](const QString& text) {
        try {
            m_logic->Deposit_Text_Changed(m_logic->db(), text);
        } catch (const DbError& e) {
            reportError(e.message());
        }
        // With a positive Deposit_Mirror the logic's text replaces what was typed. setText does
        // not raise textEdited, so this handler is not entered again.
        if (m_logic->Deposit_Mirror > 0)
            m_depositBox->setText(m_logic->Deposit_Text);
        edited();
    });
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] {
        unitLabels();
        edited();
    });
    connect(m_category, &UCDBTreeSelector::ItemSelected, this, &UCItemEdit::edited);
    connect(m_options, &UCIProperties::OptionsEdited, this, &UCItemEdit::edited);
    connect(m_recipe, &UCItemRecipe::RecipeEdited, this, &UCItemEdit::edited);
    connect(m_promotions, &UCPromoDefs::DataChanged, this, &UCItemEdit::edited);
    // Leaving the code box triggers checkCode through the filter.
    m_code->installEventFilter(this);
}

void UCItemEdit::connectButtons()
{
    connect(m_buttons[Btn_Save], &QPushButton::clicked, this, [this] {
        Save_Item(m_logic->Current_Sequence);
        emit RecordsChanged();
    });
    connect(m_buttons[Btn_Save_New], &QPushButton::clicked, this, [this] {
        // A result of 0 means nothing was saved; the card then stays open with its contents
        // instead of being cleared.
        if (Save_Item(m_logic->Current_Sequence) == 0)
            return;
        emit RecordsChanged();
        newItem();
    });
    connect(m_buttons[Btn_Undo], &QPushButton::clicked, this, &UCItemEdit::undo);
    connect(m_buttons[Btn_New], &QPushButton::clicked, this, [this] {
        newItem();
        emit RecordsChanged();
    });
    connect(m_buttons[Btn_Delete], &QPushButton::clicked, this, [this] {
        Delete_Item_Record();
        emit RecordsChanged();
    });
    connect(m_buttons[Btn_Previous], &QPushButton::clicked, this, &UCItemEdit::RequestPrevious);
    connect(m_buttons[Btn_Next], &QPushButton::clicked, this, &UCItemEdit::RequestNext);
}

void UCItemEdit::BuildControls()
{
    // The recipe page is offered with the others: its method is what production follows, and
    // an item whose method could never be chosen would only be dismantled.
    for (QToolButton* tab : m_tabs)
        tab->setEnabled(true);
}

int UCItemEdit::currentPage() const
{
    return m_pages->currentIndex();
}

// Switches the stack and paints the chosen tab white. The history is told each time its page is
// opened, so it need not be filled while the user stays on the others.
void UCItemEdit::switchPage(int page)
{
    m_pages->setCurrentIndex(page);
    if (page == 5)
        m_history->Page_Opened();
    for (int i = 0; i < 6; ++i)
        m_tabs[size_t(i)]->setStyleSheet(i == page ? QStringLiteral("background: white;")
                                                   : QStringLiteral("background: rgb(224, 224, 224);"));
}

// Shows a modal box and returns the button pressed. The two integers carry QMessageBox button and
// icon values. Where Cancel is offered, closing the box with Escape counts as Cancel.
int UCItemEdit::ask(const QString& text, int buttons, int icon)
{
    QMessageBox box(QMessageBox::Icon(icon), QStringLiteral("Ordolin"), text, QMessageBox::StandardButtons(buttons), this);
    return box.exec();
}

void UCItemEdit::reportError(const QString& text)
{
    ask(text, QMessageBox::Ok, QMessageBox::Critical);
}

bool UCItemEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Selecting waits for the event loop, because the mouse press that gave the focus would
        // otherwise place the cursor and clear the selection. The box is the timer's context, so a
        // destroyed box is not touched.
        if (auto* box = qobject_cast<QLineEdit*>(watched); box)
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == m_code) {
            checkCode(static_cast<QFocusEvent*>(event)->reason());
        } else if (auto* box = qobject_cast<QLineEdit*>(watched);
                   box && std::find(m_prices.begin(), m_prices.end(), box) != m_prices.end()) {
            // The price is parsed and written back in the logic's format. The former flag value is
            // restored rather than false, so a focus change during showFromLogic does not end its
            // protection early.
            const bool wasBinding = std::exchange(m_binding, true);
            box->setText(m_logic->Format_Price(m_logic->Price_Value(box->text())));
            m_binding = wasBinding;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UCItemEdit::checkCode(Qt::FocusReason reason)
{
    // Checked when the user leaves the box after changing it, once per change: not when
    // another window (a message box, another program) takes the focus, nor for a code as it
    // was loaded. The save has its own test of an empty code.
    if (m_logic->Edit_State == 0 || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || m_code->text() == m_checkedCode)
        return;
    // Remembered before the check runs, so leaving the box again with the same text brings no
    // second message, even when the code was refused.
    m_checkedCode = m_code->text();
    // Check_User_Code is given only a place for its message, so the typed code has to be in the
    // logic first.
    m_logic->User_Code = m_code->text();
    QString message;
    bool ok = false;
    try {
        ok = m_logic->Check_User_Code(message);
    } catch (const DbError& e) {
        message = e.message();
    }
    m_code->setStyleSheet(ok ? QStringLiteral("color: blue;") : QStringLiteral("color: red;"));
    if (ok || m_codeMessageQueued)
        return;
    m_codeMessageQueued = true;
    // The message waits until the focus change is finished, since a modal box would move the focus
    // again in the middle of it. The flag keeps a second message from queueing behind the first.
    QTimer::singleShot(0, this, [this, message] {
        ask(message, QMessageBox::Ok, QMessageBox::Critical);
        m_codeMessageQueued = false;
        updateButtons();
    });
}

void UCItemEdit::showFromLogic()
{
    // Held until all widgets are filled; without it the toggles and text changes below would mark
    // a freshly loaded card as changed.
    m_binding = true;
    const ItemCardLogic& l = *m_logic;
    m_code->setText(l.User_Code);
    // The shown code counts as already checked, so only a code altered by the user reaches the
    // check.
    m_checkedCode = l.User_Code;
    m_code->setStyleSheet(QString());
    m_description->setText(l.Description);
    m_category->setValue(l.Category_Code);
    m_barcode->setText(l.Barcode);
    m_shortCut->setText(l.ShortCut);
    // A unit that is not in the list gives -1 and an empty combo; takeIntoLogic then keeps the
    // logic's unit, so it is not lost on saving.
    m_unit->setCurrentIndex(m_unit->findData(l.Unit));
    // Called directly because the combo sends no signal when the new card has the same unit as the
    // last one.
    unitLabels();
    for (int i = 0; i < ItemCardLogic::kPrices; ++i)
        m_prices[size_t(i)]->setText(l.Prices[size_t(i)]);
    m_vat->setText(l.Vat_Ratio);
    m_vat2->setText(l.Vat_Ratio2);
    m_vatIncluded->setChecked(l.Vat_Included);
    m_orderDefault->setChecked(l.Order_Default);
    m_passive->setChecked(l.Passive);
    m_notes->setPlainText(l.Notes);
    for (int i = 0; i < ItemCardLogic::kAccounts; ++i)
        m_accounts[size_t(i)]->setText(l.Accounts[size_t(i)]);
    // Type 0 checks the first button and any other value the second. Checking one button clears
    // its neighbour, as radio buttons in one group exclude each other.
    m_types[size_t(l.Item_Type == 0 ? 0 : 1)]->setChecked(true);
    // The clamp keeps the index within the three buttons: a stored 5 would check the last one.
    m_deposits[size_t(std::clamp(l.Deposit_Type, 0, 2))]->setChecked(true);
    m_depositBox->setText(l.Deposit_Text);
    m_depositBox->setEnabled(l.Deposit_Type == 1);
    for (int i = 0; i < ItemCardLogic::kExternalCodes; ++i)
        m_external[size_t(i)]->setText(l.External_Codes[size_t(i)]);
    m_options->Refresh();
    m_recipe->Refresh();
    m_promotions->Refresh();
    drawPictures();
    m_binding = false;
}

void UCItemEdit::resetHistory()
{
    // A cleared card keeps its key but shows no item.
    m_history->Reset(m_logic->Row_Found ? m_logic->Current_Sequence : 0);
}

void UCItemEdit::drawPictures()
{
    // The areas were given the logic's own bitmaps, so a repaint is enough to show a new picture.
    m_picture->update();
    m_thumbnail->update();
}

void UCItemEdit::choosePictureFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The documents folder serves when the system names no pictures folder.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Ürün Görseli Seçimi"), folder,
                                                      QStringLiteral("Görseller (*.JPG *.BMP *.PNG *.jpg *.bmp *.png)"));
    // An empty name means the dialog was cancelled, and the present picture stays.
    if (!file.isEmpty())
        Choose_Picture(file);
}

void UCItemEdit::Choose_Picture(const QString& fileName)
{
    // Only a loaded picture changes the card. edited() is not called here, so updateButtons relies
    // on the Edit_State the logic has left. A file that cannot be loaded is passed over without a
    // message.
    switch (m_logic->Choose_Picture(fileName)) {
    case ItemCardLogic::Picture_Choice::Loaded:
        drawPictures();
        updateButtons();
        break;
    case ItemCardLogic::Picture_Choice::Too_Large: {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tavlo"), ItemCardLogic::Picture_Too_Large_Text(),
                        QMessageBox::Ok, this);
        box.exec();
        break;
    }
    case ItemCardLogic::Picture_Choice::Not_Loaded:
        break;
    }
}

// The widget has a fixed square size, so its layout never stretches it and paintEvent can count on
// the given side length.
UCItemPictureArea::UCItemPictureArea(c32bppDIB& picture, int square, bool thumbnail, QWidget* parent)
    : QWidget(parent), m_picture(picture), m_square(square), m_thumbnail(thumbnail)
{
    setFixedSize(square, square);
}

void UCItemPictureArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int cell = m_thumbnail ? 8 : 20;
    // Draws a checkerboard behind the picture so that transparent parts can be seen. With cells of
    // 20, the cell at (20, 0) gives 1 and is dark, and the one at (20, 20) gives 2 and is light.
    for (int y = 0; y < height(); y += cell)
        for (int x = 0; x < width(); x += cell)
            painter.fillRect(x, y, cell, cell, ((x + y) / cell) % 2 == 0 ? QColor(0xF4, 0xF4, 0xF4) : QColor(0xDC, 0xDC, 0xDC));
    painter.setPen(QColor(0x90, 0x90, 0x90));
    // One pixel less on each side, because a thin outline is drawn one pixel beyond the
    // rectangle's width and height and would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_picture.ImageType() == c32bppDIB::imgNone)
        return;
    PainterSurface surface(painter);
    if (m_thumbnail) {
        // The offset of 8 on each side leaves 64 by 64 of the 80 pixel square for the thumbnail.
        m_picture.Render(&surface, 8, 8);
        return;
    }
    const QRect r = ItemCardLogic::Picture_Rect(size(), m_picture.Width(), m_picture.Height());
    m_picture.Render(&surface, r.x(), r.y(), r.width(), r.height());
}

void UCItemPictureArea::mouseDoubleClickEvent(QMouseEvent*)
{
    if (m_onDoubleClick)
        m_onDoubleClick();
}

// Copies the boxes into the logic without checking them; Save_Item of the logic reports missing
// fields. Options, recipe and promotions are not copied, as their pages are bound to the logic's
// own objects.
void UCItemEdit::takeIntoLogic()
{
    ItemCardLogic& l = *m_logic;
    l.User_Code = m_code->text();
    l.Description = m_description->text();
    l.Category_Code = m_category->Value();
    l.Barcode = m_barcode->text();
    l.ShortCut = m_shortCut->text();
    l.Unit = m_unit->currentIndex() < 0 ? l.Unit : m_unit->currentData().toInt();
    for (int i = 0; i < ItemCardLogic::kPrices; ++i)
        l.Prices[size_t(i)] = m_prices[size_t(i)]->text();
    l.Vat_Ratio = m_vat->text();
    l.Vat_Ratio2 = m_vat2->text();
    l.Vat_Included = m_vatIncluded->isChecked();
    l.Order_Default = m_orderDefault->isChecked();
    l.Passive = m_passive->isChecked();
    l.Notes = m_notes->toPlainText();
    for (int i = 0; i < ItemCardLogic::kAccounts; ++i)
        l.Accounts[size_t(i)] = m_accounts[size_t(i)]->text();
    l.Item_Type = m_types[0]->isChecked() ? 0 : 1;
    // If no button is checked, the logic keeps its deposit type.
    for (int i = 0; i < 3; ++i)
        if (m_deposits[size_t(i)]->isChecked())
            l.Deposit_Type = i;
    for (int i = 0; i < ItemCardLogic::kExternalCodes; ++i)
        l.External_Codes[size_t(i)] = m_external[size_t(i)]->text();
    // The method is chosen on the recipe page and lives in Recipe, so it is carried over to the
    // card's own field here.
    l.Prod_Method = l.Recipe.ProductionMethod;
}

void UCItemEdit::unitLabels()
{
    // Outside the console mode the unit changes nothing but the unit.
    if (!m_consoleMode)
        return;
    // In the console mode the unit decides what each price is called and whether it can be
    // entered. With no unit selected, the empty item data is passed as 0.
    const auto labels = ItemCardLogic::Console_Price_Labels(m_logic->units(), m_unit->currentData().toInt());
    for (int i = 0; i < ItemCardLogic::kPrices; ++i) {
        m_priceCaptions[size_t(i)]->setText(labels.captions[size_t(i)]);
        m_prices[size_t(i)]->setEnabled(labels.enabled[size_t(i)]);
    }
}

void UCItemEdit::edited()
{
    if (m_binding)
        return;
    m_logic->Mark_Changed();
    updateButtons();
}

void UCItemEdit::updateButtons()
{
    // Edit_State 2 stands for unsaved changes. Call this after anything that may alter the state,
    // as the buttons do not follow it by themselves.
    const bool changed = m_logic->Edit_State == 2;
    m_buttons[Btn_Save]->setEnabled(changed);
    m_buttons[Btn_Save_New]->setEnabled(changed);
    m_buttons[Btn_Undo]->setEnabled(changed);
}

// Shows the record with the given key. Unsaved changes are dealt with first: Cancel or a failed
// save keeps the present card, No lets the load replace it.
void UCItemEdit::Load_Item(long key)
{
    switchPage(0);
    if (m_logic->Edit_State == 2) {
        const int answer = ask(QStringLiteral("Ürün Kaydı değiştirildi ve henüz saklanmadı") + kCrLf
                                   + QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes && Save_Item(m_logic->Current_Sequence) == 0)
            return;
    }
    // After an error the card is still redrawn, so the widgets match what the logic holds, and the
    // delete button follows Row_Found.
    try {
        m_logic->Load_Item(key);
    } catch (const DbError& e) {
        reportError(e.message());
    }
    resetHistory();
    showFromLogic();
    m_buttons[Btn_Delete]->setEnabled(m_logic->Row_Found);
    m_buttons[Btn_New]->setEnabled(true);
    updateButtons();
}

// Returns the sequence of the saved record, or 0 after a database error or a missing field.
// Callers use the 0 to stop before they replace the card.
long UCItemEdit::Save_Item(long key)
{
    takeIntoLogic();
    ItemCardLogic::Save_Outcome out;
    try {
        out = m_logic->Save_Item(key);
    } catch (const DbError& e) {
        reportError(e.message());
        return 0;
    }
    if (out.Missing != ItemCardLogic::Missing_None) {
        QStringList lines;
        // Missing is a set of bits, so one message can name both fields; the focus then goes to
        // the code first.
        if (out.Missing & ItemCardLogic::Missing_Code)
            lines << QStringLiteral("Ürün Kodu boş bırakılamaz.");
        if (out.Missing & ItemCardLogic::Missing_Description)
            lines << QStringLiteral("Ürün Tanımı boş bırakılamaz.");
        lines << QStringLiteral("Kayıt saklanmadı.");
        switchPage(0);
        ask(lines.join(kCrLf), QMessageBox::Ok, QMessageBox::Warning);
        (out.Missing & ItemCardLogic::Missing_Code ? m_code : m_description)->setFocus();
        return 0;
    }
    // Only an inserted record changes which item the history belongs to; an update leaves it as it
    // is.
    if (out.Inserted)
        resetHistory();
    showFromLogic();
    updateButtons();
    m_buttons[Btn_Delete]->setEnabled(true);
    // Sent after the card is redrawn, so a receiver finds it in its saved state. A new record
    // sends this signal first and NewRecordAdded second.
    emit LastRecordChanged(out.Sequence);
    if (out.Inserted)
        emit NewRecordAdded(out.Sequence);
    return out.Sequence;
}

// Clears the card for another item. Returns false, with the card untouched, when the user cancels
// or the requested save fails; a caller should go on only after true.
bool UCItemEdit::Init_FormFields()
{
    if (m_logic->Edit_State == 2) {
        // "İptal" keeps the card as it is.
        const int answer = ask(QStringLiteral("Ürün kaydı değiştirildi ve henüz saklanmadı") + kCrLf
                                   + QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes && Save_Item(m_logic->Current_Sequence) == 0)
            return false;
    }
    takeIntoLogic(); // the category, deposit type and item type stay for the next item
    m_logic->Init_FormFields();
    resetHistory();
    showFromLogic();
    m_buttons[Btn_Delete]->setEnabled(false);
    m_buttons[Btn_New]->setEnabled(true);
    updateButtons();
    return true;
}

void UCItemEdit::newItem()
{
    // The card is saved first only when something on it was changed; a new card typed and not
    // yet saved is saved too rather than thrown away.
    if (m_logic->Edit_State == 2 && Save_Item(m_logic->Current_Sequence) == 0)
        return;
    takeIntoLogic();
    try {
        m_logic->New_Item();
    } catch (const DbError& e) {
        reportError(e.message());
    }
    resetHistory();
    showFromLogic();
    switchPage(0);
    m_buttons[Btn_Delete]->setEnabled(false);
    // The next line sets this button again from Edit_State, which therefore has the last word.
    m_buttons[Btn_Save_New]->setEnabled(false);
    updateButtons();
    m_code->setFocus();
}

void UCItemEdit::undo()
{
    if (m_logic->Edit_State != 2
        || ask(QStringLiteral("Kayıt üzerinde yaptığınız değişiklikler geri alınacaktır") + kCrLf
                   + QStringLiteral("Onaylıyor musunuz?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Question)
            != QMessageBox::Yes)
        return;
    // Cleared before reloading; otherwise Load_Item or Init_FormFields would ask whether to save
    // the very changes being dropped.
    m_logic->Edit_State = 0;
    // A stored record is read again from the database, while a card without a sequence is simply
    // emptied.
    if (m_logic->Current_Sequence > 0)
        Load_Item(m_logic->Current_Sequence);
    else
        Init_FormFields();
}

void UCItemEdit::Delete_Item_Record()
{
    try {
        // An empty text means the delete is allowed; otherwise the text is the reason shown to the
        // user, and this comes before any question.
        const QString refusal = m_logic->Delete_Refusal();
        if (!refusal.isEmpty()) {
            reportError(refusal);
            return;
        }
        if (m_logic->Current_Sequence == 0)
            return;
        // Its own question only: the delete does not offer to save the card first.
        if (ask(m_logic->Delete_Question(), QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes)
            return;
        takeIntoLogic();
        const long key = m_logic->Delete_Item();
        resetHistory();
        showFromLogic();
        m_buttons[Btn_Delete]->setEnabled(false);
        updateButtons();
        // RecordDeleted goes out only when the logic returns a key, and after the card has been
        // redrawn.
        if (key != 0)
            emit RecordDeleted(key);
    } catch (const DbError& e) {
        reportError(e.message());
    }
}
