/*
 * Shows and edits one customer card on five tabbed pages and passes the work on to a
 * CustomerCardLogic object that it owns. Data goes one way through showFromLogic() and the other
 * through takeIntoLogic(), which must run before the logic checks or saves. While the card fills
 * its own controls m_binding is set, so their change signals do not mark the card as edited;
 * Edit_State 2 means unsaved changes. All positions come from Arrange_Card_Controls(), which is
 * called again whenever the size or a display mode changes. Database errors are caught at each
 * command and shown in a message box, and the host learns of saved, new and deleted records
 * through signals.
 */
#include "UCCustomerEdit.h"

#include "SearchStrip.h"
#include "Texts.h"

#include "CustomerReportPages.h"

#include "DbError.h"
#include "UCDBTreeSelector.h"
#include "UCScheduleDefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace {

using L = CustomerCardLogic;

using Texts::kCrLf;
constexpr int kNoPage = 5; // the stacked page of the empty-card message
constexpr char kNewCustomerLine[] = "Yeni müşteri eklemek için 'Yeni Hesap' butonuna tıklayın.";
constexpr char kNoCustomerLines[] = "Hiçbir müşteri kaydı bulunamadı...\n\n\n"
                                    "Yeni müşteri eklemek için 'Yeni Hesap' butonuna tıklayın.";

// Captions of the field boxes, by index.
const char* const kCaptions[L::Box_Count] = {
    "Hes.Kodu :",         "Adı soyadı / Ünvanı :", "Telefon numaraları :", "", "", "", "", "", "", "",
    "E-Posta adresi :",   "Açık adresi :",          "Adres tarifi :",       "Vergi dairesi :", "Vergi / T.C.Kimlik No :",
    "Fatura adresi :",    "Notlar :",               "Devir Borç :",         "Devir Alacak :",  "Genel İskonto (%) :",
    "Sadakat Kartı :",    "Muhasebe Hesap Kodu :",
};

// Decides which of two widget classes buildPages() creates for a box. boxText() and setBoxText()
// count on there being just those two.
bool multiLine(int box)
{
    return box == L::Box_Address || box == L::Box_Path || box == L::Box_Invoice_Address || box == L::Box_Notes;
}

// Fills a list box from a list source: "key|text" entries joined by TAB.
void fillList(QComboBox* combo, const QString& source)
{
    combo->clear();
    // "00|STANDART HESAP KARTI" shows the text after the bar and keeps "00" as the key. An entry
    // without a bar serves as both, and empty entries are dropped.
    for (const QString& entry : source.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        combo->addItem(bar < 0 ? entry : entry.mid(bar + 1), bar < 0 ? entry : entry.left(bar));
    }
}

void selectKey(QComboBox* combo, const QString& key)
{
    // A key that is not in the list gives -1, which leaves the box without a selection; keyOf()
    // then returns its fallback.
    combo->setCurrentIndex(combo->findData(key));
}

QString keyOf(const QComboBox* combo, const QString& fallback)
{
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toString() : fallback;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #404040;"));
    label->adjustSize();
    return label;
}

} // namespace

UCCustomerEdit::UCCustomerEdit(Database& db, CustomerCardLogic::Environment env,
                               const ModuleDBTreeSelector::Code_Tree_Caches* codeTrees, QWidget* parent)
    : QWidget(parent), m_logic(std::make_unique<CustomerCardLogic>(db, std::move(env))), m_codeTrees(codeTrees)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    setPalette(pal);
    setFont(QFont(QStringLiteral("Verdana"), 8));

    // Page tabs.
    const char* const tabs[5] = {"Hesap", "Gelişmiş", "Çizelge", "Raporlar", " Analizler"};
    // The index is captured by value, since the loop variable is gone by the time a tab is
    // clicked.
    for (int i = 0; i < 5; ++i) {
        m_tabs[size_t(i)] = new QToolButton(this);
        m_tabs[size_t(i)]->setText(QString::fromUtf8(tabs[i]));
        m_tabs[size_t(i)]->setCheckable(true);
        m_tabs[size_t(i)]->setAutoRaise(true);
        connect(m_tabs[size_t(i)], &QToolButton::clicked, this, [this, i] { switchPage(i); });
    }

    // Button row: the save row and the record row.
    m_buttonRow = new QFrame(this);
    // A doubled "&" shows as one; a single one would mark a keyboard shortcut in the caption.
    const char* const saveRow[5] = {"Kaydet", "Kaydet && Yeni", "Vazgeç", "", ""};
    for (int i = 0; i < 5; ++i)
        m_saveRow[size_t(i)] = new QPushButton(QString::fromUtf8(saveRow[i]), m_buttonRow);
    m_saveRow[3]->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_saveRow[4]->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_recordRow[0] = new QPushButton(QStringLiteral("Yeni Hesap"), m_buttonRow);
    m_recordRow[1] = new QPushButton(QStringLiteral("Sil"), m_buttonRow);
    // The two arrow buttons may be off from afterRecordRow(), so saving, saving with a new card
    // and cancelling each turn them on again.
    connect(m_saveRow[0], &QPushButton::clicked, this, [this] {
        Save_Customer(m_logic->Current_Sequence);
        m_saveRow[3]->setEnabled(true);
        m_saveRow[4]->setEnabled(true);
    });
    connect(m_saveRow[1], &QPushButton::clicked, this, [this] {
        // Save_Customer() returns 0 after a database error. The card then stays open with its
        // edits instead of being replaced by a new one.
        if (Save_Customer(m_logic->Current_Sequence) > 0)
            Add_New_Customer();
        m_saveRow[3]->setEnabled(true);
        m_saveRow[4]->setEnabled(true);
    });
    connect(m_saveRow[2], &QPushButton::clicked, this, [this] {
        undo();
        m_saveRow[3]->setEnabled(true);
        m_saveRow[4]->setEnabled(true);
    });
    // The card does not know the order of the customers, so the arrows are passed on as signals to
    // the host.
    connect(m_saveRow[3], &QPushButton::clicked, this, &UCCustomerEdit::RequestPrevious);
    connect(m_saveRow[4], &QPushButton::clicked, this, &UCCustomerEdit::RequestNext);
    connect(m_recordRow[0], &QPushButton::clicked, this, [this] {
        Add_New_Customer();
        afterRecordRow();
    });
    connect(m_recordRow[1], &QPushButton::clicked, this, [this] {
        deleteCustomer();
        afterRecordRow();
    });

    // Page frame with the five pages and the empty-card message.
    m_border = new QFrame(this);
    // The style is bound to the object name set below, so that frames inside the card do not
    // inherit the border.
    m_border->setStyleSheet(QStringLiteral("QFrame#border { background: white; border: 1px solid #C0C0C0; }"));
    m_border->setObjectName(QStringLiteral("border"));
    m_pages = new QStackedWidget(m_border);
    for (int i = 0; i < 5; ++i) {
        m_scroll[size_t(i)] = new QScrollArea;
        m_scroll[size_t(i)]->setFrameShape(QFrame::NoFrame);
        // The pages keep the size Arrange_Card_Controls() gives them, and the scroll area shows
        // bars when the card is smaller.
        m_scroll[size_t(i)]->setWidgetResizable(false);
        m_page[size_t(i)] = new QWidget;
        m_page[size_t(i)]->setAutoFillBackground(true);
        QPalette white = m_page[size_t(i)]->palette();
        white.setColor(QPalette::Window, Qt::white);
        m_page[size_t(i)]->setPalette(white);
        m_scroll[size_t(i)]->setWidget(m_page[size_t(i)]);
        m_pages->addWidget(m_scroll[size_t(i)]);
    }
    m_emptyMessage = new QLabel(QString::fromUtf8(kNoCustomerLines));
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    m_emptyMessage->setStyleSheet(QStringLiteral("color: #A0A0A0; background: white;"));
    m_emptyMessage->setFont(QFont(QStringLiteral("Verdana"), 12));
    // Added after the five pages, so it gets index 5, the value of kNoPage.
    m_pages->addWidget(m_emptyMessage);

    buildPages();

    // Search box: the magnifier opens a strip whose text, settled for one second, goes to
    // the host.
    m_searchButton = new QToolButton(this);
    m_searchButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_searchButton->setAutoRaise(true);
    m_search = new SearchStrip(this);
    connect(m_searchButton, &QToolButton::clicked, m_search, &SearchStrip::Open);
    connect(m_search, &SearchStrip::TermSettled, this, &UCCustomerEdit::SearchTermChange);

    // Creation: page 0, cleared, the tree of the regions.
    switchPage(0);
    // Set before the fields are cleared, so Init_FormFields() finds no changes to ask about.
    m_logic->Edit_State = 0;
    Init_FormFields(true);
    m_region->setSource(QStringLiteral("REGIONS"));
    m_testFocus = true;
    Arrange_Card_Controls();
}

UCCustomerEdit::~UCCustomerEdit() = default;

void UCCustomerEdit::buildPages()
{
    QWidget* p0 = m_page[0];
    QWidget* p1 = m_page[1];
    m_address = new QWidget(p0);
    m_address->setAutoFillBackground(true);
    m_address->setPalette(p0->palette());

    for (int i = 0; i < L::Box_Count; ++i) {
        // Chooses the parent: the address column for address, path and loyalty card, page 1 for
        // the tax, invoice, carried amount, discount and account boxes, page 0 for the rest.
        // Positions in Arrange_Card_Controls() are relative to this parent, so the two must change
        // together.
        QWidget* parent = (i == L::Box_Address || i == L::Box_Path || i == L::Box_Loyality) ? m_address
            : (i >= L::Box_Tax_Office && i <= L::Box_Invoice_Address) || (i >= L::Box_Carried_Debit && i <= L::Box_Discount)
                || i == L::Box_GL_Account
            ? p1
            : p0;
        if (multiLine(i)) {
            auto* edit = new QPlainTextEdit(parent);
            // Tab moves to the next box instead of being typed, as it does in the one-line boxes.
            edit->setTabChangesFocus(true);
            connect(edit, &QPlainTextEdit::textChanged, this, &UCCustomerEdit::edited);
            m_boxes[size_t(i)] = edit;
        } else {
            auto* edit = new QLineEdit(parent);
            connect(edit, &QLineEdit::textChanged, this, &UCCustomerEdit::edited);
            m_boxes[size_t(i)] = edit;
        }
        // The boxes are created with their index in m_boxes; the event filter finds a box again by
        // its place in that array.
        m_boxes[size_t(i)]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        m_boxes[size_t(i)]->installEventFilter(this);
        // The boxes with an empty caption get no label. Their pointer stays empty, which is why
        // placeCaption tests it.
        if (*kCaptions[i])
            m_captions[size_t(i)] = caption(QString::fromUtf8(kCaptions[i]), parent);
    }
    // Marks exist for boxes 1 to 9, the name and the eight boxes in the grid below it; index 0 is
    // not used. refreshMarks() walks the same range.
    for (int i = 1; i <= 9; ++i) {
        m_marks[size_t(i)] = new QLabel(p0);
        m_marks[size_t(i)]->setFixedSize(17, 17);
    }

    m_regionCaption = caption(QStringLiteral("Bölge / Kategori :"), p0);
    m_region = new UCDBTreeSelector(m_codeTrees, p0);
    connect(m_region, &UCDBTreeSelector::ItemSelected, this, [this] {
        // Setting the region from the program also ends here, so the flag keeps a load from
        // marking the card as changed.
        if (m_binding)
            return;
        m_logic->Mark_Changed(true);
        updateSaveRow();
    });

    m_balanceCaption = caption(QStringLiteral("Hesap Bakiyesi :"), m_address);
    m_trendCaption = caption(QStringLiteral("Ort.Sipariş Eğilimi :"), m_address);
    m_balance = new QLabel(m_address);
    m_trend = new QLabel(m_address);
    for (QLabel* l : {m_balance, m_trend}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setStyleSheet(QStringLiteral("background: #F0F0F0; border: 1px solid #C0C0C0;"));
    }
    m_locationCaption = caption(QStringLiteral("Coğrafi Konum :"), m_address);
    m_location = new QLineEdit(m_address);
    connect(m_location, &QLineEdit::textChanged, this, &UCCustomerEdit::edited);

    m_badInfo = new QFrame(p0);
    m_badInfo->setObjectName(QStringLiteral("pBadInfo"));
    m_badInfo->setStyleSheet(QStringLiteral("QFrame#pBadInfo { background: white; border: 1px solid #FF0000; }"));
    auto* badTitle = new QLabel(QStringLiteral("Mükerrer Kayıt Uyarısı"), m_badInfo);
    QFont bold = badTitle->font();
    bold.setBold(true);
    badTitle->setFont(bold);
    badTitle->move(72, 4);
    auto* badText = new QLabel(
        QStringLiteral("Bu kayıttaki bazı bilgiler farklı hesap kartları ile ortak. Hesap kartı mükerrer olabilir."), m_badInfo);
    badText->setObjectName(QStringLiteral("badText"));
    badText->setWordWrap(true);
    badText->move(72, 18);
    auto* badIcon = new QLabel(m_badInfo);
    badIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    badIcon->setGeometry(20, 16, 32, 32);
    // Stays hidden until refreshMarks() finds that the logic asks for the warning.
    m_badInfo->hide();

    // Page 2: the customer's periodic orders, saved with the card.
    const CustomerCardLogic::Environment& env = m_logic->environment();
    // The schedule works on the card's own connection and environment, so its rows can be written
    // within the card's save.
    m_schedule = new UCScheduleDefs(m_logic->db(), {env.Profile, env.Locale, env.Today}, m_page[2]);
    connect(m_schedule, &UCScheduleDefs::ScheduleChanged, this, &UCCustomerEdit::edited);
    // The logic does not know the schedule widget and reaches it through this callback while it
    // saves.
    m_logic->Save_Schedules = [this](long customer) { m_schedule->Save_Schedule_Data(customer); };

    // "Gelişmiş": the carried deposits, saved with the card.
    m_depositsCaption = caption(QStringLiteral("Devreden Ürün Depozitoları ve Zimmetle :"), p1);
    m_deposits = new QTableWidget(0, CarriedDepositsLogic::Col_Count, p1);
    m_deposits->setObjectName(QStringLiteral("Deposits"));
    m_deposits->setHorizontalHeaderLabels({QString(), QStringLiteral("Stok Kodu ve Tanımı"), QStringLiteral("Devreden Depozito"),
                                           QStringLiteral("Satılan Depozito"), QStringLiteral("T.Sevk Edilen"),
                                           QStringLiteral("T.Boş Alınan"), QStringLiteral("Bakiye Zimmet"), QString()});
    m_deposits->verticalHeader()->hide();
    m_deposits->setColumnHidden(CarriedDepositsLogic::Col_Unit, true);
    m_deposits->setColumnWidth(0, 20);
    m_deposits->setColumnWidth(1, 220);
    m_deposits->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                                | QAbstractItemView::AnyKeyPressed);
    // itemChanged is also sent for changes made by the program, so whatever fills the table has to
    // set m_binding first.
    connect(m_deposits, &QTableWidget::itemChanged, this, &UCCustomerEdit::depositEdited);

    // "Raporlar" and " Analizler": the customer's history.
    m_history = std::make_unique<CustomerHistoryLogic>(
        m_logic->db(), CustomerHistoryLogic::Environment{env.Profile, env.Application_Style_Index, env.Locale});
    m_reports = new CustomerReportsPage(*m_history, m_page[3]);
    connect(m_reports, &CustomerReportsPage::LocateTheOrder, this, &UCCustomerEdit::LocateTheOrder);
    m_analysis = new CustomerAnalysisPage(*m_history, m_page[4]);

    m_page1Captions[0] = caption(QStringLiteral("Sipariş Varsayılanı (ürün) :"), p1);
    m_page1Captions[1] = caption(QStringLiteral("Hesap / Adres Türü :"), p1);
    m_defaultItem = new QComboBox(p1);
    m_cardType = new QComboBox(p1);
    // Placeholder entries that keep both lists usable until BuildControls() brings the real ones.
    fillList(m_defaultItem, QStringLiteral("0000|Yok / Seçilmedi"));
    fillList(m_cardType, QStringLiteral("00|STANDART HESAP KARTI"));
    // activated and, below, clicked are sent for user input but not for changes made in code, so
    // filling these controls does not mark the card.
    for (QComboBox* c : {m_defaultItem, m_cardType})
        connect(c, &QComboBox::activated, this, &UCCustomerEdit::edited);
    m_useInvoice = new QCheckBox(QStringLiteral("Tüzel Kişi (Şirket)"), p1);
    connect(m_useInvoice, &QCheckBox::clicked, this, &UCCustomerEdit::edited);
    m_headings[0] = caption(QStringLiteral("Fatura Bilgileri"), p1);
    m_headings[1] = caption(QStringLiteral("Hesap Açılış Bilgileri"), p1);
    for (QLabel* h : m_headings) {
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        h->adjustSize();
    }

    // Keyboard order over the whole card.
    const std::vector<QWidget*> order = {
        m_region, box(L::Box_Code), box(L::Box_Name), box(2), box(3), box(4), box(5), box(6), box(7), box(8), box(9),
        box(L::Box_EMail), box(L::Box_Tax_Office), box(L::Box_Tax_Number), box(L::Box_Invoice_Address),
        box(L::Box_Carried_Debit), box(L::Box_Carried_Credit), box(L::Box_Address), box(L::Box_Path),
        box(L::Box_Discount), m_defaultItem, m_location, box(L::Box_GL_Account), box(L::Box_Notes),
        box(L::Box_Loyality), m_cardType};
    // Qt sets the keyboard order in pairs, so each widget is linked to the one before it. A new
    // control takes its place by being put into the list above.
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// ---- Layout ----------------------------------------------------------------------------------

void UCCustomerEdit::Arrange_Card_Controls()
{
    const int w = width();
    const int h = height();
    // Page tabs and the frame (the design's twips at 15 a pixel).
    int x = 10;
    // Four tabs are 65 wide and the last 73, with gaps of 6, so they start at 10, 81, 152, 223 and
    // 294.
    for (int i = 0; i < 5; ++i) {
        const int tw = i == 4 ? 73 : 65;
        m_tabs[size_t(i)]->setGeometry(x, 40, tw, 25);
        x += tw + 6;
    }
    // The frame starts at 60 while the tabs reach down to 65, so the two overlap by five pixels.
    // The sizes are held at zero or more for a very small card.
    m_border->setGeometry(7, 60, std::max(0, w - 14), std::max(0, h - 66));
    m_pages->setGeometry(1, 1, std::max(0, m_border->width() - 2), std::max(0, m_border->height() - 2));

    // Button row, placed from the right.
    m_buttonRow->setGeometry(std::max(0, w - 548), 6, 547, 26);
    const int widths[7] = {20, 20, 52, 100, 60, 33, 97}; // save 4..0, record 1, 0
    QPushButton* order[7] = {m_saveRow[4], m_saveRow[3], m_saveRow[2], m_saveRow[1], m_saveRow[0], m_recordRow[1],
                             m_recordRow[0]};
    // Works leftwards from 543, taking off the width and a gap of 5 each time: the next arrow
    // lands at 518, the previous arrow at 493, cancel at 436, and the new-record button last at
    // 126.
    int bx = 543;
    for (int i = 0; i < 7; ++i) {
        bx -= widths[i] + 5;
        order[i]->setGeometry(bx, 3, widths[i], i < 5 ? 18 : 22);
    }

    // Pages 0 and 1: two columns from the frame width.
    const int frameW = m_border->width();
    const int pageW = std::max(0, frameW - 30);
    // The two columns share the frame width less 70, at 60 and 40 percent. A card 800 wide has a
    // frame of 786, so the columns are 429 and 286.
    const int w0 = int((frameW - 70) * 0.6);
    const int w1 = int((frameW - 70) * 0.4);
    // Tabs, frame and button row are already placed at this point; only the page contents keep
    // their old geometry.
    if (w0 <= 0 || w1 <= 0)
        return; // a card too narrow keeps its previous sizes
    // The first two pages have fixed heights and scroll, while the others follow the height of the
    // frame.
    m_page[0]->resize(pageW, 540);
    m_page[1]->resize(pageW, 607);
    for (int i = 2; i < 5; ++i)
        m_page[size_t(i)]->resize(pageW, std::max(0, m_border->height() - 10));
    m_schedule->setGeometry(0, 0, m_page[2]->width(), m_page[2]->height());
    m_reports->setGeometry(0, 0, m_page[3]->width(), m_page[3]->height());
    m_analysis->setGeometry(0, 0, m_page[4]->width(), m_page[4]->height());

    auto place = [](QWidget* wdg, int left, int top, int width, int height) { wdg->setGeometry(left, top, width, height); };
    auto placeCaption = [](QLabel* l, int left, int top) {
        if (l)
            l->move(left, top);
    };
    placeCaption(m_regionCaption, 16, 22);
    place(m_region, 16, 40, w0 - 24, 23);
    placeCaption(m_captions[L::Box_Code], 16, 72);
    place(box(L::Box_Code), 16, 88, 65, 19);
    placeCaption(m_captions[L::Box_Name], 96, 72);
    place(box(L::Box_Name), 96, 88, w0 - 126, 19);
    placeCaption(m_captions[2], 16, 120);
    // For a left column of 429 this gives boxes 172 wide from 16 and a second row of boxes from
    // 228. The gap of 40 between them leaves room for a mark.
    const int even = w0 / 2 - 42;
    // Two boxes a row: slot 5 is box 7, in the right half at 136 + 24 * 2 = 184.
    for (int slot = 0; slot < 8; ++slot) {
        const int top = 136 + 24 * (slot / 2);
        if (slot % 2 == 0)
            place(box(2 + slot), 16, top, even, 19);
        else
            place(box(2 + slot), 16 + even + 40, top, w0 / 2 - 43, 19);
    }
    placeCaption(m_captions[L::Box_EMail], 16, 240);
    place(box(L::Box_EMail), 16, 256, w0 - 25, 19);
    placeCaption(m_captions[L::Box_Notes], 16, 288);
    place(box(L::Box_Notes), 16, 304, w0 - 25, 33);
    // Needs the boxes in their final place, because each mark is set three pixels past the right
    // edge of its box.
    for (int i = 1; i <= 9; ++i) {
        const QRect r = box(i)->geometry();
        m_marks[size_t(i)]->move(r.right() + 3, r.top() + 1);
    }

    // Address column; the duplicate warning lies over its top.
    m_badInfo->setGeometry(w0 + 53, 22, w1 - 20, 67);
    if (auto* text = m_badInfo->findChild<QLabel*>(QStringLiteral("badText")))
        text->setGeometry(72, 18, std::max(0, w1 - 20 - 82), 41);
    // The column starts at 100 below the warning and at 22 without it; refreshMarks() uses the
    // same two numbers. isVisibleTo() asks about the page, so the answer is right even while the
    // card itself or another page is on screen.
    m_address->setGeometry(w0 + 45, m_badInfo->isVisibleTo(m_page[0]) ? 100 : 22, w1 + 90, 320);
    const bool showTotals = !m_embedded;
    for (QWidget* wdg : {static_cast<QWidget*>(m_balance), static_cast<QWidget*>(m_trend),
                         static_cast<QWidget*>(m_balanceCaption), static_cast<QWidget*>(m_trendCaption)})
        wdg->setVisible(showTotals);
    place(m_balance, 8, 18, w1 / 2 - 20, 25);
    placeCaption(m_balanceCaption, 8, 0);
    place(m_trend, 8 + w1 / 2 - 20 + 16, 18, w1 / 2 - 20, 25);
    placeCaption(m_trendCaption, m_trend->x(), 0);
    // An embedded card hides the totals and moves address, directions and location up by 58, so
    // the address caption starts at 0. The loyalty box keeps its place.
    const int shift = m_embedded ? -58 : 0;
    placeCaption(m_captions[L::Box_Address], 8, 58 + shift);
    place(box(L::Box_Address), 8, 74 + shift, w1 - 25, 49);
    placeCaption(m_captions[L::Box_Path], 8, 136 + shift);
    place(box(L::Box_Path), 8, 152 + shift, w1 - 25, 49);
    placeCaption(m_locationCaption, 8, 216 + shift);
    place(m_location, 8, 232 + shift, w1 - 22, 23);
    placeCaption(m_captions[L::Box_Loyality], 8, 264);
    place(box(L::Box_Loyality), 8, 280, 225, 19);
    // The loyalty box and its caption are shown in console mode only, as set by BuildControls().
    box(L::Box_Loyality)->setVisible(m_consoleMode);
    m_captions[L::Box_Loyality]->setVisible(m_consoleMode);

    // Page 1.
    placeCaption(m_captions[L::Box_Discount], 16, 28);
    place(box(L::Box_Discount), 184, 24, 25, 20);
    placeCaption(m_page1Captions[0], 16, 56);
    place(m_defaultItem, 184, 50, 385, 23);
    placeCaption(m_page1Captions[1], 16, 84);
    place(m_cardType, 184, 80, 385, 25);
    placeCaption(m_headings[0], 16, 120);
    place(m_useInvoice, 24, 144, 137, 14);
    // Three boxes side by side with gaps of 15. For a column of 429 a third is 143, so they start
    // at 176, 334 and 492, and the invoice address below is 3 * 143 + 30 = 459 wide and ends flush
    // with the last.
    const int third = w0 / 3;
    place(box(L::Box_Tax_Number), 176, 152, third, 19);
    place(box(L::Box_Tax_Office), 176 + third + 15, 152, third, 19);
    place(box(L::Box_GL_Account), 176 + 2 * (third + 15), 152, third, 20);
    for (int b : {int(L::Box_Tax_Number), int(L::Box_Tax_Office), int(L::Box_GL_Account)})
        placeCaption(m_captions[size_t(b)], box(b)->x(), 136);
    placeCaption(m_captions[L::Box_Invoice_Address], 176, 176);
    place(box(L::Box_Invoice_Address), 176, 192, 3 * third + 30, 33);
    placeCaption(m_headings[1], 16, 232);
    placeCaption(m_captions[L::Box_Carried_Debit], 24, 248);
    place(box(L::Box_Carried_Debit), 24, 272, 89, 19);
    placeCaption(m_captions[L::Box_Carried_Credit], 136, 248);
    place(box(L::Box_Carried_Credit), 136, 272, 89, 19);
    placeCaption(m_depositsCaption, 16, 312);
    // Kept at 200 or more, so a narrow page scrolls sideways instead of squeezing the table.
    place(m_deposits, 16, 330, std::max(200, pageW - 40), 260);

    // The opened tree is limited to the frame less 40, with 40 as the least height.
    m_region->setOpenedHeight(std::max(40, m_border->height() - 40));
    m_searchButton->setGeometry(10, 10, 18, 18);
}

void UCCustomerEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange_Card_Controls();
    // An open search strip is closed on a resize, as the layout above does not place it.
    Hide_Search_Box();
}

void UCCustomerEdit::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Arrange_Card_Controls();
}

void UCCustomerEdit::Hide_Search_Box()
{
    m_search->Dismiss();
}

void UCCustomerEdit::switchPage(int page)
{
    // A negative page leaves all tabs unchecked and shows the message page.
    for (int i = 0; i < 5; ++i)
        m_tabs[size_t(i)]->setChecked(i == page);
    // The message depends on whether the host lists any customers. Without that callback it says
    // that none were found.
    if (page < 0)
        m_emptyMessage->setText(m_listedRows && m_listedRows() > 0 ? QString::fromUtf8(kNewCustomerLine)
                                                                    : QString::fromUtf8(kNoCustomerLines));
    m_pages->setCurrentIndex(page < 0 ? kNoPage : page);
    if (page >= 0)
        m_scroll[size_t(page)]->verticalScrollBar()->setValue(0);
    // Pages 1, 3 and 4 fetch their data when opened, while the schedule on page 2 is loaded with
    // the card. A database error is reported and the page stays selected.
    try {
        if (page == 1) {
            m_logic->Deposits.Load_Carried_Deposits(m_logic->Current_Sequence);
            fillDeposits();
        } else if (page == 3) {
            m_reports->Show_Tab(0);
        } else if (page == 4) {
            m_analysis->Prepare_Customer_Analysis(m_logic->Current_Sequence);
        }
    } catch (const DbError& e) {
        reportError(e.message());
    }
}

void UCCustomerEdit::fillDeposits()
{
    const CarriedDepositsLogic& d = m_logic->Deposits;
    // The old value is kept and put back, because showFromLogic() calls this with the flag already
    // set and still needs it afterwards.
    const bool was = m_binding;
    m_binding = true;
    m_deposits->setRowCount(int(d.rows().size()));
    for (int r = 0; r < int(d.rows().size()); ++r) {
        m_deposits->setRowHeight(r, 20);
        for (int c = 0; c < CarriedDepositsLogic::Col_Count; ++c) {
            auto* item = new QTableWidgetItem(d.Cell_Text(r, c));
            if (c == 0)
                item->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
            // The carried and the sold column take input; depositEdited() accepts the same two, so
            // both places must agree.
            const bool editable = c == CarriedDepositsLogic::Col_Carried || c == CarriedDepositsLogic::Col_Sold;
            if (!editable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The number is read as red, green, blue, so this is blue.
            if (c == CarriedDepositsLogic::Col_Sold)
                item->setForeground(QColor(0x0000FF));
            if (c >= CarriedDepositsLogic::Col_Sent && c <= CarriedDepositsLogic::Col_Balance) {
                item->setBackground(QColor(0xF0F0F0));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else if (c >= CarriedDepositsLogic::Col_Carried) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            m_deposits->setItem(r, c, item);
        }
    }
    m_binding = was;
}

void UCCustomerEdit::depositEdited(QTableWidgetItem* item)
{
    // Stops the calls caused by fillDeposits() and by the rewriting of cells further down.
    if (m_binding || !item)
        return;
    const int column = item->column();
    if (column != CarriedDepositsLogic::Col_Carried && column != CarriedDepositsLogic::Col_Sold)
        return;
    const int row = item->row();
    // The logic takes the typed text first; the row is then read back from it, so the cell shows
    // the logic's form of the value and the dependent columns follow.
    m_logic->Deposits.Set_Cell(row, column, item->text());
    // Texts rewritten in place: the item that reported the change stays alive.
    const bool was = m_binding;
    m_binding = true;
    for (int c = CarriedDepositsLogic::Col_Carried; c <= CarriedDepositsLogic::Col_Balance; ++c)
        if (QTableWidgetItem* cell = m_deposits->item(row, c))
            cell->setText(m_logic->Deposits.Cell_Text(row, c));
    m_binding = was;
    edited();
}

int UCCustomerEdit::currentPage() const
{
    const int i = m_pages->currentIndex();
    // Turns the index of the message page back into the -1 that switchPage() takes.
    return i == kNoPage ? -1 : i;
}

void UCCustomerEdit::UseInCallDefinationForm()
{
    m_embedded = true;
    Arrange_Card_Controls();
}

void UCCustomerEdit::BuildControls(int loggedEmployee, bool consoleMode, const QString& accountTypesSource,
                                   const QString& itemListSource)
{
    // Employee 0 counts as the administrator and may change the opening debit and credit; for
    // anyone else the boxes are disabled and grey.
    const bool administrator = loggedEmployee == 0;
    for (int b : {int(L::Box_Carried_Debit), int(L::Box_Carried_Credit)}) {
        box(b)->setEnabled(administrator);
        box(b)->setStyleSheet(administrator ? QStringLiteral("background: white;") : QStringLiteral("background: #F0F0F0;"));
    }
    m_consoleMode = consoleMode;
    m_binding = true;
    fillList(m_cardType, accountTypesSource.isEmpty() ? QStringLiteral("00|STANDART HESAP KARTI") : accountTypesSource);
    selectKey(m_cardType, QStringLiteral("00"));
    // With no item list the present entries stay, whereas an empty account type list falls back to
    // the standard card.
    if (!itemListSource.isEmpty()) {
        fillList(m_defaultItem, itemListSource);
        selectKey(m_defaultItem, QStringLiteral("0000"));
    }
    m_binding = false;
    // The console mode changes which controls are visible, so the layout is run again.
    Arrange_Card_Controls();
}

// ---- Binding ---------------------------------------------------------------------------------

QString UCCustomerEdit::boxText(int index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_boxes[size_t(index)]))
        return line->text();
    // The cast needs no test: a box that is not a one-line edit was created as a plain text edit.
    return static_cast<QPlainTextEdit*>(m_boxes[size_t(index)])->toPlainText();
}

void UCCustomerEdit::setBoxText(int index, const QString& text)
{
    // Saved and restored, not just cleared, since the function runs both alone and inside
    // showFromLogic().
    const bool was = m_binding;
    m_binding = true;
    if (auto* line = qobject_cast<QLineEdit*>(m_boxes[size_t(index)])) {
        // Text that is already there is not set again, because setting it would move the cursor.
        if (line->text() != text)
            line->setText(text);
    } else {
        auto* edit = static_cast<QPlainTextEdit*>(m_boxes[size_t(index)]);
        if (edit->toPlainText() != text)
            edit->setPlainText(text);
    }
    QPalette pal = m_boxes[size_t(index)]->palette();
    // Good fields are written in blue, bad ones in red and unmarked ones in the card's own text
    // colour. This is done even when the text is unchanged, as the mark may have changed alone.
    const L::Mark mark = m_logic->Marks[size_t(index)];
    pal.setColor(QPalette::Text, mark == L::Mark::Good ? QColor(0, 0, 0xFF)
                     : mark == L::Mark::Bad           ? QColor(0xFF, 0, 0)
                                                      : palette().color(QPalette::Text));
    m_boxes[size_t(index)]->setPalette(pal);
    m_binding = was;
}

void UCCustomerEdit::takeIntoLogic()
{
    // Copies the whole card, not just the box in use, so the logic works with what is on screen.
    L& l = *m_logic;
    for (int i = 0; i < L::Box_Count; ++i)
        l.Text1[size_t(i)] = boxText(i);
    l.Use_Invoice = m_useInvoice->isChecked();
    l.Default_Item = keyOf(m_defaultItem, QStringLiteral("0000"));
    l.Card_Type = keyOf(m_cardType, QStringLiteral("00"));
    l.Region_Code = m_region->Value();
    // "41.01, 29.02" gives both values. One part, three parts or a part that is no number sets
    // both to 0, so half a position is not stored.
    const QStringList parts = m_location->text().split(QLatin1Char(','));
    bool okLat = false, okLon = false;
    const double lat = parts.size() == 2 ? parts[0].trimmed().toDouble(&okLat) : 0;
    const double lon = parts.size() == 2 ? parts[1].trimmed().toDouble(&okLon) : 0;
    l.Lat = okLat && okLon ? lat : 0;
    l.Lon = okLat && okLon ? lon : 0;
}

void UCCustomerEdit::showFromLogic()
{
    const L& l = *m_logic;
    // Set for the whole fill, because most of the setters below send change signals that would
    // otherwise mark a freshly loaded card as edited.
    m_binding = true;
    for (int i = 0; i < L::Box_Count; ++i)
        setBoxText(i, l.Text1[size_t(i)]);
    m_useInvoice->setChecked(l.Use_Invoice);
    selectKey(m_defaultItem, l.Default_Item);
    selectKey(m_cardType, l.Card_Type);
    // The tree is touched only when the code differs.
    if (m_region->Value() != l.Region_Code)
        m_region->setValue(l.Region_Code);
    m_location->setText(CustomerCardLogic::Location_Text(l.Lat, l.Lon));
    m_balance->setText(l.Balance_Text);
    m_trend->setText(l.Trend_Text);
    // The colour is a number written as six hexadecimal digits with leading zeros: 255 becomes
    // "0000ff". Without the padding the style would not read it as the same colour.
    m_balance->setStyleSheet(QStringLiteral("background: #%1; border: 1px solid #C0C0C0;")
                                 .arg(l.Balance_Colour, 6, 16, QLatin1Char('0')));
    // Comes after the boxes are filled, because an empty box gets no mark and that is decided by
    // the text on screen.
    refreshMarks();
    fillDeposits();
    m_binding = false;
}

void UCCustomerEdit::refreshMarks()
{
    const QIcon good = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon bad = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    for (int i = 1; i <= 9; ++i) {
        QLabel* mark = m_marks[size_t(i)];
        // An empty field is neither good nor bad, so its mark is cleared whatever the flag says.
        if (boxText(i).trimmed().isEmpty())
            mark->clear();
        else
            mark->setPixmap((m_logic->Bad_Field_Flags[size_t(i)] != 0 ? bad : good).pixmap(15, 15));
    }
    const bool shared = m_logic->Shows_Duplicate_Warning();
    // Acts on a change only. The address column moves here directly so that the warning appears
    // and goes without a full layout.
    if (shared != m_badInfo->isVisibleTo(m_page[0])) {
        m_badInfo->setVisible(shared);
        m_address->move(m_address->x(), shared ? 100 : 22);
    }
}

bool UCCustomerEdit::duplicateWarningShown() const
{
    return m_badInfo->isVisibleTo(m_page[0]);
}

// ---- Events -------------------------------------------------------------------------------------

bool UCCustomerEdit::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = std::find(m_boxes.begin(), m_boxes.end(), watched);
    // Both ways out return false, so the boxes still handle their events themselves.
    if (it == m_boxes.end())
        return false;
    const int index = int(it - m_boxes.begin());
    if (event->type() == QEvent::FocusOut) {
        fieldLeft(index);
    } else if (event->type() == QEvent::FocusIn) {
        // The selection of a one-line box waits for the event loop, since the mouse press that
        // brought the focus would clear it again. The box is the timer's context, so nothing runs
        // if it is destroyed first.
        if (auto* line = qobject_cast<QLineEdit*>(*it))
            QTimer::singleShot(0, line, &QLineEdit::selectAll);
        else
            static_cast<QPlainTextEdit*>(*it)->selectAll();
    } else if (event->type() == QEvent::KeyRelease && (index == L::Box_Address || index == L::Box_Path)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Letters and digits above "0" only: erasing, moving and blanks never complete.
        if (key->key() > Qt::Key_0 && key->key() < Qt::Key_Escape) {
            try {
                // The completion can read the database on a key release, so errors are caught here
                // and shown instead of passing through Qt's event handling.
                if (const auto done = m_logic->Complete_Address(index, boxText(index))) {
                    auto* edit = static_cast<QPlainTextEdit*>(*it);
                    edit->setPlainText(done->Text);
                    QTextCursor cursor = edit->textCursor();
                    // The first call sets the anchor and the second one extends the selection from
                    // it, with the end held within the text. The next key typed overwrites the
                    // selected part.
                    cursor.setPosition(done->Selection_Start);
                    cursor.setPosition(std::min<int>(int(done->Text.size()), done->Selection_Start + done->Selection_Length),
                                       QTextCursor::KeepAnchor);
                    edit->setTextCursor(cursor);
                }
            } catch (const DbError& e) {
                reportError(e.message());
            }
        }
    }
    return false;
}

void UCCustomerEdit::fieldLeft(int index)
{
    // In state 0 there is no card being edited, so leaving a box checks nothing.
    if (m_logic->Edit_State == 0)
        return;
    takeIntoLogic();
    try {
        if (const std::optional<QString> question = m_logic->Check_Field(index)) {
            // The box shows the checked text before the question opens, so the user answers with
            // the current value in view.
            setBoxText(index, m_logic->Text1[size_t(index)]);
            if (ask(*question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Critical) == QMessageBox::Yes) {
                // Yes lets the logic assign a code itself. That changes its texts, so the card has
                // to be marked as changed and the box filled once more below.
                m_logic->Assign_Automatic_Code();
                m_logic->Mark_Changed();
            }
        }
    } catch (const DbError& e) {
        reportError(e.message());
    }
    // Also runs after an error or a check without a question: the check may have rewritten the
    // text or its mark.
    setBoxText(index, m_logic->Text1[size_t(index)]);
    refreshMarks();
    updateSaveRow();
}

void UCCustomerEdit::edited()
{
    // Shared by the editing controls. The flag separates what the user typed from what the card
    // filled in.
    if (m_binding)
        return;
    m_logic->Mark_Changed();
    updateSaveRow();
}

void UCCustomerEdit::updateSaveRow()
{
    // State 2 means unsaved changes and enables the two save buttons and cancel.
    const bool changed = m_logic->Edit_State == 2;
    for (int i = 0; i < 3; ++i)
        m_saveRow[size_t(i)]->setEnabled(changed);
}

// Runs after a new or delete command and overrides part of what updateSaveRow() set: cancel is
// turned on so that a new card can be given up, while delete, save with a new card and both arrows
// are off.
void UCCustomerEdit::afterRecordRow()
{
    m_saveRow[1]->setEnabled(false);
    m_recordRow[1]->setEnabled(false);
    m_saveRow[2]->setEnabled(true);
    m_saveRow[3]->setEnabled(false);
    m_saveRow[4]->setEnabled(false);
}

int UCCustomerEdit::ask(const QString& text, int buttons, int icon)
{
    QMessageBox box(QMessageBox::Icon(icon), QStringLiteral("Ordolin"), text, QMessageBox::StandardButtons(buttons), this);
    // Blocks until the user answers, but events are still handled meanwhile, so a box that loses
    // the focus to this dialog can run its check.
    return box.exec();
}

void UCCustomerEdit::reportError(const QString& text)
{
    ask(text, QMessageBox::Ok, QMessageBox::Critical);
}

// ---- Commands -----------------------------------------------------------------------------------

void UCCustomerEdit::Init_FormFields(bool testChanges)
{
    // The question is asked only when there are unsaved changes and the caller wants the test.
    // deleteCustomer() passes false, as there is nothing left to save.
    if (m_logic->Edit_State == 2 && testChanges
        && ask(QStringLiteral("Hesap Kartı değiştirildi ve henüz saklanmadı") + kCrLf
                   + QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"),
               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question)
            == QMessageBox::Yes)
        Save_Customer(m_logic->Current_Sequence);
    // The logic is cleared first, because the deposits table and the fields below are filled from
    // it.
    m_logic->Init_FormFields();
    m_schedule->Discard_Schedule_Data();
    m_reports->Reset(0);
    fillDeposits();
    showFromLogic();
    switchPage(-1);
    // Pages 1 to 4 need a customer or a new card, so their tabs stay off until one is opened.
    for (int i = 1; i < 5; ++i)
        m_tabs[size_t(i)]->setEnabled(false);
    m_tabs[0]->setEnabled(true);
    m_recordRow[1]->setEnabled(false);
    updateSaveRow();
    Arrange_Card_Controls();
}

void UCCustomerEdit::Load_Customer(long sequence)
{
    switchPage(-1);
    // Must happen before the logic loads, since loading replaces the texts that would be saved.
    if (m_logic->Edit_State == 2) {
        const int answer = ask(QStringLiteral("Hesap Kartı değiştirildi ve henüz saklanmadı") + kCrLf
                                   + QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes)
            Save_Customer(m_logic->Current_Sequence);
    }
    bool found = false;
    try {
        found = m_logic->Load_Customer(sequence);
        // Runs even when the customer was not found; the schedule then comes up with the empty
        // entry row and none of the previous customer's lines.
        m_schedule->Load_Schedule_Data(sequence);
        m_reports->Reset(found ? sequence : 0);
    } catch (const DbError& e) {
        // After an error the fields are not refilled, and the message page chosen at the start
        // stays in front.
        reportError(e.message());
        return;
    }
    showFromLogic();
    // Without a match the message page stays in front and delete stays off.
    if (found) {
        switchPage(0);
        for (QToolButton* tab : m_tabs)
            tab->setEnabled(true);
    }
    m_recordRow[1]->setEnabled(found);
    updateSaveRow();
    m_saveRow[3]->setEnabled(true);
    m_saveRow[4]->setEnabled(true);
    Arrange_Card_Controls();
}

void UCCustomerEdit::Add_New_Customer(const QString& number)
{
    // The logic may save the present card before it starts a new one, so it must first have what
    // is on screen.
    takeIntoLogic();
    try {
        // A result means that the previous card was saved; the host hears of it here, since this
        // path does not go through Save_Customer().
        if (const auto saved = m_logic->Add_New_Customer(number)) {
            emit LastRecordChanged(saved->Sequence);
            if (saved->Inserted)
                emit NewRecordAdded(saved->Sequence);
        }
        // -1 stands for no customer: the schedule gets its entry row and no lines.
        m_schedule->Load_Schedule_Data(-1);
        m_reports->Reset(0);
    } catch (const DbError& e) {
        reportError(e.message());
        return;
    }
    showFromLogic();
    switchPage(0);
    // Account, advanced and schedule pages can be filled for a new card. The reports and analysis
    // pages are off, as a card not yet stored has no history.
    for (int i = 0; i < 5; ++i)
        m_tabs[size_t(i)]->setEnabled(i < 3);
    m_recordRow[1]->setEnabled(false);
    updateSaveRow();
    box(L::Box_Code)->setFocus();
}

long UCCustomerEdit::Save_Customer(long sequence)
{
    takeIntoLogic();
    CustomerCardLogic::Save_Outcome out;
    try {
        out = m_logic->Save_Customer(sequence);
    } catch (const DbError& e) {
        reportError(e.message());
        // Callers read 0 as "not saved". No signal is sent, and the edits stay on screen.
        return 0;
    }
    // Sent for each save that succeeds, and followed by NewRecordAdded when the row is new, so a
    // host gets both signals for a new customer.
    emit LastRecordChanged(out.Sequence);
    if (out.Inserted)
        emit NewRecordAdded(out.Sequence);
    updateSaveRow();
    refreshMarks();
    // The save has gone through at this point. The message names the fields whose input was
    // invalid and which kept their stored values.
    if (!out.Kept_Fields.isEmpty())
        ask(QStringLiteral("Geçersiz değer girildiği için şu alanların kayıtlı değerleri korundu :") + kCrLf
                + out.Kept_Fields.join(QStringLiteral(", ")),
            QMessageBox::Ok, QMessageBox::Warning);
    return out.Sequence;
}

int UCCustomerEdit::QuerySaveChanges()
{
    // -1 tells the caller that nothing was asked because nothing had changed.
    if (m_logic->Edit_State != 2)
        return -1;
    const int answer = ask(QStringLiteral("Hesap Kartı değiştirildi ancak henüz saklanmadı") + kCrLf
                               + QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
    if (answer == QMessageBox::Yes) {
        Save_Customer(m_logic->Current_Sequence);
        // The answer goes out as a number: 6 for yes, 7 for no and 2 for cancel, which is also the
        // result of closing the question.
        return 6;
    }
    return answer == QMessageBox::No ? 7 : 2;
}

void UCCustomerEdit::undo()
{
    // An unchanged card is reset without a question; with changes, anything but yes leaves it as
    // it is.
    if (m_logic->Edit_State == 2
        && ask(QStringLiteral("Hesap kartı kaydı üzerinde yaptığınız değişiklikler geri alınacaktır") + kCrLf
                   + QStringLiteral("Onaylıyor musunuz?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Question)
            != QMessageBox::Yes)
        return;
    // Must come before the reload: with state 2 still set, Load_Customer() would offer to save the
    // very changes being dropped.
    m_logic->Edit_State = 0;
    // A stored customer is read again from the database, while a card that was never saved is
    // cleared.
    if (m_logic->Current_Sequence > 0)
        Load_Customer(m_logic->Current_Sequence);
    else
        Init_FormFields(true);
}

void UCCustomerEdit::deleteCustomer()
{
    try {
        // The refusal is tested before the question, so the user is not asked to confirm a delete
        // that cannot happen.
        const QString refusal = m_logic->Delete_Refusal();
        if (!refusal.isEmpty()) {
            ask(refusal, QMessageBox::Ok, QMessageBox::Critical);
            return;
        }
        if (ask(m_logic->Delete_Question(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question)
            != QMessageBox::Yes)
            return;
        const long deleted = m_logic->Delete_Customer();
        // The card is cleared before the signal goes out, so a host that loads another customer in
        // response does not have its card wiped afterwards.
        Init_FormFields(false);
        emit RecordDeleted(deleted);
    } catch (const DbError& e) {
        reportError(e.message());
    }
}
