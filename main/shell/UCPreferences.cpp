/*
 * Builds a settings page of fifteen sub-pages and keeps its controls in step with numbered
 * preference rows in the database and with the host values in the settings. The build methods
 * register flags, texts and choices under their row numbers, so that loading and saving can loop
 * over them. loadFields fills the controls and ends with a snapshot from shownValues;
 * Save_Preferences takes a second one and writes the differences. m_loading quiets change handlers
 * during filling, and m_filled blocks a save when reading failed. InitControls has to follow
 * construction, as the constructor loads no values.
 */
#include "UCPreferences.h"

#include "DbError.h"
#include "FormYSRelations.h"
#include "PravikContext.h"
#include "Texts.h"
#include "HostConnectionTest.h"
#include "UCDBTreeSelector.h"
#include "UCListSelector.h"
#include "UCLocationText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace PreferencesLogic;

namespace {

// Entry i is the caption of page i. The same number indexes m_tabs, m_pages and the stack, and
// buildPages also takes names for the conflict message from here, so a new page has to be added at
// the same place in all of them.
const char* const kTabCaptions[UCPreferences::kPages] = {
    "Hostrel Bağlantı Parametreleri", "Uygulama Türü", "Çağrı İşleme Kuralları", "Hesap (Müşteri) Kayıt Kuralları",
    "Sipariş Kayıt Kuralları", "Sipariş İşleme Kuralları", "Sipariş Sevk Yöntemi", "Ödeme Türleri", "Barkod Desteği",
    "Basım / Yazdırma Kuralları", "Basılı Malzeme Şablonları", "Reservasyon Modülü ", "On-Line Servis Ayarları ",
    "SMS Bilgilendirme Mesajları", "Coğrafi Konum"};

const QString kPreferencesTitle = QStringLiteral("Pravik Sipariş takibi");
// The two marks in the first column of the message grid. The cell's text is itself the state:
// loadGrids sets it, a click swaps it and shownValues compares it with kOn.
const QString kOn = QStringLiteral("●");
const QString kOff = QStringLiteral("○");

// trim is a Trim value cast to int by shownValues: 2 strips both ends, 1 the end only, and any
// other number nothing. The numbers have to keep matching the enumerators.
QString trimmedAs(const QString& s, int trim)
{
    return trim == 2 ? s.trimmed() : trim == 1 ? Texts::rightTrimmed(s) : s;
}

} // namespace

UCPreferences::UCPreferences(PravikContext& ctx, Environment env, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_env(std::move(env))
{
    // These two functions are called later without a test, so an empty one is replaced by a
    // neutral answer: no printers, and no host link. tell, chooseTemplate and openMapping may stay
    // empty, because they are tested where they are used.
    if (!m_env.installedPrinters)
        m_env.installedPrinters = [] { return QStringList(); };
    if (!m_env.hostLinkUp)
        m_env.hostLinkUp = [] { return false; };
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* row = new QHBoxLayout(this);
    auto* tabs = new QVBoxLayout;
    tabs->setSpacing(4);
    m_stack = new QStackedWidget(this);
    for (int i = 0; i < kPages; ++i) {
        m_tabs[size_t(i)] = new QPushButton(QString::fromUtf8(kTabCaptions[i]), this);
        m_tabs[size_t(i)]->setFlat(true);
        m_tabs[size_t(i)]->setStyleSheet(QStringLiteral("text-align: left; padding: 4px;"));
        tabs->addWidget(m_tabs[size_t(i)]);
        // i is captured by value, so each tab keeps its own page number after the loop has moved
        // on.
        connect(m_tabs[size_t(i)], &QPushButton::clicked, this, [this, i] { showPage(i); });
    }
    tabs->addStretch();
    row->addLayout(tabs);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    row->addWidget(line);
    row->addWidget(m_stack, 1);
    buildPages();

    // Tabs that do not fit the mode are hidden, while their pages are still built. The page
    // numbers stay the same in both modes, and loading and saving can work on the same set of
    // controls.
    const bool console = m_ctx.Is_Console_Mode;
    for (int frontOnly : {1, 4, 6})
        m_tabs[size_t(frontOnly)]->setVisible(!console);
    for (int consoleOnly : {5, 11})
        m_tabs[size_t(consoleOnly)]->setVisible(console);
    // Both widgets are created by buildPages, so this has to come after it.
    m_platformBox->setVisible(console);
    m_consoleOnlyPrinting->setVisible(console);
}

// A page takes the next free position in the stack, whatever index says, while showPage uses the
// index as the stack position. The builders therefore have to run in ascending order without a
// gap. The result is the scrolled content, whose vertical layout the field helpers add to.
QWidget* UCPreferences::page(int index, const QString& title)
{
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* box = new QVBoxLayout(content);
    if (!title.isEmpty()) {
        auto* caption = new QLabel(title, content);
        caption->setWordWrap(true);
        box->addWidget(caption);
    }
    scroll->setWidget(content);
    m_stack->addWidget(scroll);
    m_pages[size_t(index)] = content;
    return content;
}

// The parent must already have a layout. trimmed has no effect on the box itself; it is kept for
// loadFields, which passes it to Flag() together with the stored text.
QCheckBox* UCPreferences::flag(QWidget* parent, int row, const QString& caption, bool trimmed)
{
    auto* box = new QCheckBox(caption, parent);
    parent->layout()->addWidget(box);
    m_flags.insert(row, {box, trimmed});
    name(row, parent, caption);
    return box;
}

QLineEdit* UCPreferences::text(QWidget* parent, int row, const QString& caption, Trim trim, bool password)
{
    auto* line = new QWidget(parent);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, line);
    label->setMinimumWidth(170);
    auto* edit = new QLineEdit(line);
    edit->setMaxLength(ModulePreferences::kMaxText);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    h->addWidget(label);
    h->addWidget(edit, 1);
    parent->layout()->addWidget(line);
    // The trim mode is applied when shownValues collects the text, not while the operator types.
    m_texts.insert(row, {edit, trim});
    // Takes the punctuation off the caption for use in messages. "Şifre * :" loses the colon, then
    // the blank, then the star, and is registered as "Şifre".
    QString shown = caption.trimmed();
    while (shown.endsWith(QLatin1Char(':')) || shown.endsWith(QLatin1Char('*')))
        shown = shown.chopped(1).trimmed();
    name(row, parent, shown);
    return edit;
}

// captions and values run in parallel, and a button's id is its index in both, so that chosen()
// can turn the id back into values[id]. fallback is the value to select when the stored text
// matches none; an empty one leaves all buttons off.
void UCPreferences::choice(QWidget* parent, int row, const QStringList& captions, const QStringList& values,
                           const QString& fallback)
{
    Choice_Field c;
    c.values = values;
    c.fallback = fallback;
    c.group = new QButtonGroup(this);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], parent);
        parent->layout()->addWidget(b);
        c.group->addButton(b, i);
        c.buttons.push_back(b);
    }
    m_choices.insert(row, c);
}

// Climbs from the parent towards the page and stops at the first group box. The SMS password is
// thus registered as "SMS Servis Ayarları / SMS Servis Şifresi", while a field outside a group box
// has its caption alone.
void UCPreferences::name(int row, QWidget* parent, const QString& caption)
{
    // Two groups have a "Şifre": the group's title tells them apart.
    for (QWidget* w = parent; w && w != this; w = w->parentWidget())
        if (auto* group = qobject_cast<QGroupBox*>(w)) {
            m_names.insert(row, group->title() + QStringLiteral(" / ") + caption);
            return;
        }
    m_names.insert(row, caption);
}

// Returns null for a row without a choice and for an index out of range. constFind is used so that
// asking for an unknown row does not add one.
QRadioButton* UCPreferences::choiceButton(int row, int index) const
{
    const auto it = m_choices.constFind(row);
    return it == m_choices.constEnd() || index < 0 || index >= int(it->buttons.size()) ? nullptr : it->buttons[size_t(index)];
}

void UCPreferences::buildHostPage()
{
    QWidget* p = page(0, QString());
    m_hostLocal = new QRadioButton(QStringLiteral("Bu bilgisayar (LocalHost)"), p);
    m_hostRemote = new QRadioButton(QStringLiteral("Ağ üzerinde başka bir bilgisayar"), p);
    auto* group = new QButtonGroup(this);
    group->addButton(m_hostLocal);
    group->addButton(m_hostRemote);
    p->layout()->addWidget(m_hostLocal);
    p->layout()->addWidget(m_hostRemote);
    auto* grid = new QGridLayout;
    m_hostAddress = new QLineEdit(p);
    m_hostPort = new QLineEdit(p);
    // A TCP port: 1 to 65535, no leading zero; a key that would leave that range is not taken.
    m_hostPort->setMaxLength(5);
    // The alternatives split the range by length and leading digits: 65535 fits the first one and
    // 65536 fits none. The question mark at the end lets the box be emptied. A validator does not
    // hold back text set by the program, so a number out of range can still arrive from the
    // settings, and testHost limits it again.
    m_hostPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(6553[0-5]|655[0-2]\\d|65[0-4]\\d{2}|6[0-4]\\d{3}|[1-5]\\d{4}|[1-9]\\d{0,3})?")),
        m_hostPort));
    grid->addWidget(new QLabel(QStringLiteral("Sunucu Bilgisayar IP adresi :"), p), 0, 0);
    grid->addWidget(m_hostAddress, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Port No:"), p), 1, 0);
    grid->addWidget(m_hostPort, 1, 1);
    static_cast<QVBoxLayout*>(p->layout())->addLayout(grid);
    m_hostTest = new QPushButton(QStringLiteral("Bağlantıyı Test Et"), p);
    p->layout()->addWidget(m_hostTest);
    auto* note = new QLabel(QStringLiteral("Ordolin Çağrı Tanımlama Cihazının bağlı olduğu ve Hostrel sunucu yazılımının "
                                           "çalıştığı bilgisayarın ip adresini belirtin."),
                            p);
    note->setWordWrap(true);
    p->layout()->addWidget(note);
    connect(m_hostRemote, &QRadioButton::toggled, m_hostAddress, &QLineEdit::setEnabled);
    connect(m_hostTest, &QPushButton::clicked, this, &UCPreferences::testHost);
}

void UCPreferences::buildPages()
{
    buildHostPage();
    buildStylePage();
    buildCallsPage();
    buildCustomerPage();
    buildOrderCreationPage();
    buildSalesRulesPage();
    buildDispatchPage();
    buildPayTypePage();
    buildBarcodePage();
    buildPrintingPage();
    buildTemplatePage();
    buildReservationPage();
    buildServicesPage();
    buildMessagePage();
    buildPositionPage();
    // The stretch goes in after a page's own content and so stays below it, which keeps the
    // controls together at the top.
    for (QWidget* w : m_pages)
        static_cast<QVBoxLayout*>(w->layout())->addStretch();
    // The rows without a caption of their own are named by their page or their label.
    const auto tabName = [](int page) { return QString::fromUtf8(kTabCaptions[page]).trimmed(); };
    for (auto [row, page] : {std::pair{101, 1}, {102, 2}, {150, 4}, {104, 5}, {151, 6}, {602, 11}, {603, 11}})
        m_names.insert(row, tabName(page));
    m_names.insert(114, QStringLiteral("Otomatik oluşturulacak müşteri kaydı için TERCİH EDİLEN BÖLGE"));
    for (int row : {161, 162, 163})
        m_names.insert(row, QStringLiteral("Hedef Teslim Zamanı (Gün / Saat / Dakika)"));
    m_names.insert(600, QStringLiteral("Başlangıç saati"));
    m_names.insert(601, QStringLiteral("Bitiş Saati"));
    // Takes the text of the finished check box, terminal id included, so the services page has to
    // be built before.
    m_names.insert(200, m_servicesTerminal->text());
    m_names.insert(255, QStringLiteral("Merkez ofis coğrafi konumu"));
    for (int row : {707, 708})
        m_names.insert(row, QStringLiteral("İş Emri (Mutfak/Atölye) Yazıcıları"));
    for (int i = 0; i < 9; ++i)
        m_names.insert(400 + i, tabName(7) + QStringLiteral(" / %1. satır").arg(i + 1));
    for (int i = 0; i < 8; ++i)
        m_names.insert(301 + i, Template_Caption(i + 1));
    // Provisional names. loadGrids replaces them by the text of the order status wherever the
    // current style has one.
    for (int s = 0; s < 10; ++s)
        m_names.insert(901 + s, tabName(13) + QStringLiteral(" / %1. durum").arg(s + 1));
    // Any change in the services' boxes holds the mapping screen back until the next save or load.
    for (int row : {220, 221, 222, 225, 209, 203, 204, 205, 217, 201, 202, 207, 802, 803, 804, 805, 812, 813})
        connect(m_texts[row].box, &QLineEdit::textEdited, this, &UCPreferences::servicesEdited);
}

void UCPreferences::buildStylePage()
{
    // 1: application style.
    QWidget* p = page(1, QString());
    QStringList styles;
    for (int i = 0; i < 10; ++i)
        styles << m_ctx.Profile.App_Styles[size_t(i)].DESC;
    // The descriptions serve as captions and as stored values, so row 101 holds the text of a
    // style and not its number. There is no fallback: a description that fits no style leaves all
    // buttons off.
    choice(p, 101, styles, styles, QString());
    // Styles described as "Nothing" are hidden and not left out, so that a button's id stays equal
    // to its style's index.
    for (int i = 0; i < 10; ++i)
        m_choices[101].buttons[size_t(i)]->setVisible(styles[i] != QLatin1String("Nothing"));
}

void UCPreferences::buildCallsPage()
{
    // 2: calls.
    const bool console = m_ctx.Is_Console_Mode;
    QWidget* p = page(2, QString());
    flag(p, 120, QStringLiteral("Çağrı (Gelen Aramalar) Yönetim Modülünü Aktive Et."), true);
    // The third caption depends on the mode, but the stored value is AUTO in both.
    // updateRegionVisibility has to look at the mode for that reason.
    choice(p, 102,
           {QStringLiteral("Tanımsız numaralar ile ilgili herhangi bir işlem yapma"),
            QStringLiteral("Numara kayıt penceresi otomatik açılsın"),
            console ? QStringLiteral("Tanımsız numara geldiğinde hemen sipariş kaydı almaya geçilsin")
                    : QStringLiteral("Tanımsız çağrı için otomatik hesap oluşturulsun")},
           {QStringLiteral("NONE"), QStringLiteral("USER"), QStringLiteral("AUTO")}, QStringLiteral("USER"));
    if (console) {
        auto* note = new QLabel(QStringLiteral("Tanımsız çağrı ulaştığında öncelikle siparişin kaydı alınsın. Ardından "
                                               "müşterinin kaydı yapılsın veya sipariş sıcak satış olarak müşteri kaydı "
                                               "olmadan işlem görsün."),
                                p);
        note->setWordWrap(true);
        p->layout()->addWidget(note);
    }
    m_regionCaption = new QLabel(QStringLiteral("Otomatik oluşturulacak müşteri kaydı için TERCİH EDİLEN BÖLGE"), p);
    m_region = new UCDBTreeSelector(&m_ctx.Code_Trees, p);
    m_region->setSource(QStringLiteral("REGIONS"));
    m_region->setOpenedHeight(150);
    p->layout()->addWidget(m_regionCaption);
    p->layout()->addWidget(m_region);
    // The signal comes for the button going off as well as for the one coming on. The handler
    // ignores the arguments and reads the present choice itself.
    connect(m_choices[102].group, &QButtonGroup::idToggled, this, [this] { updateRegionVisibility(); });
}

void UCPreferences::buildCustomerPage()
{
    // 3: customer cards.
    QWidget* p = page(3, QString());
    flag(p, 166, QStringLiteral("İsim, Telefon Numarası ve Adres girişlerinde Benzerlik Kontrolü yap"), true);
    flag(p, 165, QStringLiteral("Müşteri kaydında \"Adres Tamamlama\" özelliğini etkinleştir"), true);
    flag(p, 115, QStringLiteral("Ortak (Mükerrer) Numara Kaydı özelliğini etkinleştir."));
}

void UCPreferences::buildOrderCreationPage()
{
    // 4: order creation.
    QWidget* p = page(4, QString());
    choice(p, 150,
           {QStringLiteral("Çağrı geldiğinde otomatik sipariş kaydı üret"),
            QStringLiteral("Gelen çağrıyı listede beklet, otomatik sipariş kaydı üretme.")},
           {QStringLiteral("NORMAL"), QStringLiteral("NONE")}, QString());
    flag(p, 105, QStringLiteral("Tanımlı çağrılar için \"Bildirim Pencereleri\"ni etkinleştir."));
    QCheckBox* target = flag(p, 160, QStringLiteral("Otomatik \"Hedef Teslim Zamanı\" hesapla"));
    m_targetCaption = new QLabel(QStringLiteral("Gün / Saat / Dakika"), p);
    auto* targetRow = new QHBoxLayout;
    // A reference to the pointer, so that the new box is stored in m_target and not in a copy that
    // ends with the loop.
    for (QLineEdit*& box : m_target) {
        box = new QLineEdit(QStringLiteral("0"), p);
        targetRow->addWidget(box);
    }
    p->layout()->addWidget(m_targetCaption);
    static_cast<QVBoxLayout*>(p->layout())->addLayout(targetRow);
    connect(target, &QCheckBox::toggled, this, &UCPreferences::targetEnabled);
}

void UCPreferences::buildSalesRulesPage()
{
    // 5: point-of-sale rules.
    QWidget* p = page(5, QString());
    choice(p, 104,
           {QStringLiteral("Çağrı geldiğinde sipariş kayıt işlemini otomatik olarak başlat."),
            QStringLiteral("Gelen aralamaları \"Gelen çağrılar listesi\" nde işlem yapmam için beklet.")},
           {QStringLiteral("TRUE"), QStringLiteral("FALSE")}, QString());
    flag(p, 110, QStringLiteral("Hızlı (Sıcak) satışta müşteri seçmeyi etkinleştir"));
    flag(p, 111, QStringLiteral("Masa servis (Adisyon) modülünde müşteri seçmeyi etkinleştir"));
    flag(p, 112, QStringLiteral("Sipariş detayında benzer ürünler birleştirilsin"));
    flag(p, 113, QStringLiteral("Ürün eklendiğinde özellikler penceresi otomatik açılsın"));
    flag(p, 167, QStringLiteral("Sipariş arama butonunu etkinleştir"), true);
    flag(p, 130, QStringLiteral("Paket serviste tahsilatı teslimatçıya borç yaz"), true);
    flag(p, 131, QStringLiteral("Masa serviste tahsilatı garsona borç yaz"), true);
    flag(p, 135, QStringLiteral("Adisyon üzerinden fiyat ve iskonto değiştirilebilsin"), true);
}

void UCPreferences::buildDispatchPage()
{
    // 6: dispatch method.
    QWidget* p = page(6, QString());
    choice(p, 151,
           {QStringLiteral("Anlık Sevk : Sipariş oluşturulduğunda sevk işlemi başlatılır"),
            QStringLiteral("Toplu Sevk : Siparişler topluca sevk edilmek üzere biriktirilir.")},
           {QStringLiteral("AUTO"), QStringLiteral("MANUAL")}, QStringLiteral("MANUAL"));
    QCheckBox* zestro = flag(p, 152, QStringLiteral("Toplu Sevkiyat için Zestro entegrasyonunu aktive et"));
    // A change of choice sends one signal for the button going off and one for the button coming
    // on, and only the second counts. Id 0 is AUTO, immediate dispatch: the integration for
    // batches is then disabled and unticked. shownValues applies the same rule when it collects
    // the values.
    connect(m_choices[151].group, &QButtonGroup::idToggled, this, [zestro](int id, bool on) {
        if (!on)
            return;
        zestro->setEnabled(id == 1);
        if (id == 0)
            zestro->setChecked(false);
    });
}

void UCPreferences::buildPayTypePage()
{
    // 7: pay types.
    QWidget* p = page(7, QStringLiteral("Tahsilat ve tediye işlemlerinde kullanılacak Ödeme türlerini tanımlayın."));
    // The nine lines stand for preference rows 400 to 408 and get their items in loadGrids, so
    // before the first load the grid has no items.
    m_payGrid = new QTableWidget(9, 3, p);
    m_payGrid->setHorizontalHeaderLabels({QString(), QStringLiteral("Ödeme Türü"), QStringLiteral("Muhasebe Hesabı")});
    m_payGrid->verticalHeader()->hide();
    m_payGrid->setColumnWidth(0, 17);
    m_payGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_payGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    p->layout()->addWidget(m_payGrid);
}

void UCPreferences::buildBarcodePage()
{
    // 8: barcodes.
    QWidget* p = page(8, QString());
    flag(p, 500, QStringLiteral("Barkod okuyucu ile sipariş oluşturma fonksiyonunu etkinleştir."));
    text(p, 501, QStringLiteral("Tartılı Ürün Bayrağı :"), Trim::Both);
    text(p, 502, QStringLiteral("Adetli Ürün Bayrağı :"), Trim::Both);
}

void UCPreferences::buildPrintingPage()
{
    // 9: printing.
    QWidget* p = page(9, QStringLiteral("1. Sipariş Fişi basımı için kullanılacak Slip (Fiş) Yazıcıları"));
    const char* const slipCaptions[] = {"Birinci Yazıcı   :", "İkinci Yazıcı    :", "Üçüncü Yazıcı :"};
    for (int i = 0; i < 3; ++i) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(QString::fromUtf8(slipCaptions[i]), p));
        m_slipPrinters[size_t(i)] = new UCListSelector(p);
        m_slipPrinters[size_t(i)]->setOpenedHeight(120);
        line->addWidget(m_slipPrinters[size_t(i)], 1);
        static_cast<QVBoxLayout*>(p->layout())->addLayout(line);
    }
    for (const QString& note :
         {QStringLiteral("1. Sipariş fişi, ardışıl olarak, sırayla tüm yazıcılara belirtilen kopya sayısı kadar yazdırılır. "
                         "Bazı yazıcılar kopya sayısı parametresini desteklemeyebilir"),
          QStringLiteral("2. Yukarıdaki yazıcı tanımları sadece bu terminal üzerinden yapılacak yazdırma işlemi için "
                         "geçerlidir. Çok kullanıcılı sistemlerde her bir terminal için ayrı yazıcı grubu tanımlanmalıdır")}) {
        auto* label = new QLabel(note, p);
        label->setWordWrap(true);
        p->layout()->addWidget(label);
    }
    // A container of its own, so that the constructor can hide the whole block with one call. Its
    // flags and its choice are registered like the others and take part in loading and saving even
    // while hidden.
    m_consoleOnlyPrinting = new QWidget(p);
    m_consoleOnlyPrinting->setLayout(new QVBoxLayout);
    p->layout()->addWidget(m_consoleOnlyPrinting);
    QWidget* cp = m_consoleOnlyPrinting;
    flag(cp, 350, QStringLiteral("Paket Servis ve Sıcak Satış Modülü"));
    flag(cp, 351, QStringLiteral("Masa Servis (Adisyon) Modülü"));
    flag(cp, 352, QStringLiteral("El Terminallerinden oluşturulan (Adisyon) Masa Servis Siparişleri"));
    flag(cp, 353, QStringLiteral("Pravik Sipariş Takibi"));
    cp->layout()->addWidget(new QLabel(QStringLiteral("3. İş Emri (Mutfak/Atölye) Yazıcıları (Tavlo)"), cp));
    choice(cp, 708,
           {QStringLiteral("İş emri yazdırılmıyor"), QStringLiteral("Sipariş oluştuğunda iş emrini aşağıdaki yazıcıya gönder"),
            QStringLiteral("İş emirlerini departman bazlı olarak yazdır")},
           {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("0"));
    m_workPrinter = new UCListSelector(cp);
    m_workPrinter->setOpenedHeight(90);
    cp->layout()->addWidget(m_workPrinter);
    auto* wnote = new QLabel(QStringLiteral("**Parametreleri kaydettikten sonra, her bir departman için yazıcı atamasını "
                                            "\"Departman Tanımları\" sekmesinden yapabilirsiniz. (Programı kapatıp tekrar "
                                            "açmanızı gerektirebilir.)"),
                             cp);
    wnote->setWordWrap(true);
    cp->layout()->addWidget(wnote);
    // Only id 1 sends all work orders to the one printer chosen here; the selector is off for the
    // other two ways. The signal for the button going off is skipped, because the one for the new
    // button settles the state.
    connect(m_choices[708].group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            m_workPrinter->setEnabled(id == 1);
    });
}

void UCPreferences::buildTemplatePage()
{
    // 10: templates.
    QWidget* p = page(10, QStringLiteral("Form basım şablonlarını seçin."));
    m_templateGrid = new QTableWidget(8, 5, p);
    m_templateGrid->setHorizontalHeaderLabels({QStringLiteral("Şablon Türü"), QStringLiteral("Şablon Dosyası (Yol)"),
                                               QStringLiteral("Yön"), QStringLiteral("Kopya"), QStringLiteral("Kağıt")});
    m_templateGrid->verticalHeader()->hide();
    // Double clicks go to templateCellActivated instead of opening an editor. It decides by column
    // what happens, so a path cannot be typed over by hand.
    m_templateGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_templateGrid->setColumnWidth(0, 133);
    m_templateGrid->setColumnWidth(1, 367);
    for (int i = 0; i < 8; ++i)
        m_templateGrid->setItem(i, 0, new QTableWidgetItem(Template_Caption(i + 1)));
    p->layout()->addWidget(m_templateGrid);
    connect(m_templateGrid, &QTableWidget::cellDoubleClicked, this, &UCPreferences::templateCellActivated);
    connect(m_templateGrid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // The copies cell holds the typed number in plain decimal.
        if (m_loading || column != 3)
            return;
        QTableWidgetItem* cell = m_templateGrid->item(row, column);
        const QString normal = QString::number(Whole_Number(cell->text()));
        if (cell->text() != normal) {
            // setText raises cellChanged again, and the flag makes that second call return at
            // once.
            m_loading = true;
            cell->setText(normal);
            m_loading = false;
        }
    });
}

void UCPreferences::buildReservationPage()
{
    // 11: reservations.
    QWidget* p = page(11, QString());
    auto* hours = new QGridLayout;
    m_resStart = new QLineEdit(p);
    m_resEnd = new QLineEdit(p);
    hours->addWidget(new QLabel(QStringLiteral("Başlangıç saati :"), p), 0, 0);
    hours->addWidget(m_resStart, 0, 1);
    hours->addWidget(new QLabel(QStringLiteral("Bitiş Saati        :"), p), 1, 0);
    hours->addWidget(m_resEnd, 1, 1);
    static_cast<QVBoxLayout*>(p->layout())->addLayout(hours);
    // The stored form has two digits, "05" and not "5". The group has no fallback; loadFields
    // passes the stored text through Slot_Of and Slot_Text before a button is chosen.
    choice(p, 602,
           {QStringLiteral("5 Dakika"), QStringLiteral("10 Dakika"), QStringLiteral("15 Dakika"), QStringLiteral("20 Dakika"),
            QStringLiteral("30 Dakika")},
           {QStringLiteral("05"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"), QStringLiteral("30")},
           QString());
    choice(p, 603, {QStringLiteral("Masalar bazında reservasyon"), QStringLiteral("Personel (çalışan) bazında reservasyon")},
           {QStringLiteral("By Table"), QStringLiteral("By Employee")}, QStringLiteral("By Employee"));
}

void UCPreferences::buildServicesPage()
{
    // 12: services.
    QWidget* p = page(12, QString());
    // Built without flag(), because row 200 holds the id of a terminal and not an on/off text.
    // loadFields and shownValues handle it separately.
    m_servicesTerminal = new QCheckBox(
        QStringLiteral("Otomasyon servisleri bu terminalde başlatılsın (") + m_ctx.Terminal_ID + QLatin1Char(')'), p);
    p->layout()->addWidget(m_servicesTerminal);
    const auto group = [&](const QString& title) {
        auto* g = new QGroupBox(title, p);
        g->setLayout(new QVBoxLayout);
        p->layout()->addWidget(g);
        return g;
    };
    QWidget* g = group(QStringLiteral("Zestro Servis Ayarları"));
    flag(g, 223, QStringLiteral("Sonexa/Zestro entegrasyonunu aktive et"));
    text(g, 220, QStringLiteral("Üye Kimliği :"), Trim::Both);
    text(g, 221, QStringLiteral("Ana Kullanıcı Adı :"), Trim::Both);
    text(g, 222, QStringLiteral("Ana Kullanıcı Şifresi :"), Trim::Both, true);
    text(g, 225, QStringLiteral("Servis URL :"), Trim::Both);
    flag(g, 227, QStringLiteral("Zestro entegrasyonu ayrık servis olarak çalışsın"));
    g = group(QStringLiteral("E-posta Yönlendirici Ayarları"));
    flag(g, 210, QStringLiteral("E-posta yönlendiriciyi etkinleştir"));
    text(g, 209, QStringLiteral("E-Posta Adresi :"), Trim::Both);
    text(g, 203, QStringLiteral("SMTP Sunucu Adı :"), Trim::Both);
    text(g, 204, QStringLiteral("SMTP Kullanıcı Adı :"), Trim::Both);
    text(g, 205, QStringLiteral("SMTP Şifresi :"), Trim::Both, true);
    text(g, 217, QStringLiteral("Port (465/587) :"), Trim::Both);
    flag(g, 218, QStringLiteral("SSL Bağlantı"));
    g = group(QStringLiteral("SMS Servis Ayarları"));
    flag(g, 900, QStringLiteral("Otomatik Sipariş Durumu Bilgilendirme Mesajlarını Aktive Et"));
    text(g, 201, QStringLiteral("SMS Servis Kullanıcı Adı :"), Trim::Trailing);
    text(g, 202, QStringLiteral("SMS Servis Şifresi :"), Trim::Trailing, true);
    QLineEdit* header = text(g, 207, QStringLiteral("SMS Başlığı :"), Trim::None);
    // setText does not raise textEdited, so the correction does not call this again. The box is
    // rewritten only when Sms_Header changes the text; otherwise the cursor stays where the
    // operator is typing.
    connect(header, &QLineEdit::textEdited, this, [header](const QString& typed) {
        const QString normal = Sms_Header(typed);
        if (normal != typed) {
            header->setText(normal);
            header->setCursorPosition(int(normal.size()));
        }
    });
    m_platformBox = new QWidget(p);
    m_platformBox->setLayout(new QVBoxLayout);
    p->layout()->addWidget(m_platformBox);
    auto* ys = new QGroupBox(QStringLiteral("YemekSepeti.Com Entegrasyonu (Tavlo)"), m_platformBox);
    ys->setLayout(new QVBoxLayout);
    m_platformBox->layout()->addWidget(ys);
    QCheckBox* ysOn = flag(ys, 801, QStringLiteral("YemekSepeti.Com entegrasyonunu aktive et"));
    m_platformOn = ysOn;
    // The braces guarantee evaluation from left to right. That matters because each text() call
    // also adds its line to the group's layout, so this order is the order on the page.
    QList<QLineEdit*> ysBoxes{text(ys, 802, QStringLiteral("Kullanıcı Adı * :"), Trim::None),
                              text(ys, 803, QStringLiteral("Şifre * :"), Trim::None, true),
                              text(ys, 804, QStringLiteral("Katalog Adı :"), Trim::None),
                              text(ys, 805, QStringLiteral("Kategori Adı :"), Trim::None)};
    m_mapping = new QPushButton(QStringLiteral("Eşleştirme"), ys);
    m_mapping->setEnabled(false);
    connect(m_mapping, &QPushButton::clicked, this, &UCPreferences::openMapping);
    connect(ysOn, &QCheckBox::toggled, this, &UCPreferences::servicesEdited);
    ys->layout()->addWidget(m_mapping);
    auto* ym = new QGroupBox(QStringLiteral("YemekMotoru.Com Entegrasyonu (Tavlo)"), m_platformBox);
    ym->setLayout(new QVBoxLayout);
    m_platformBox->layout()->addWidget(ym);
    QCheckBox* ymOn = flag(ym, 811, QStringLiteral("YemekMotoru.Com entegrasyonunu aktive et"));
    QList<QLineEdit*> ymBoxes{text(ym, 812, QStringLiteral("Kullanıcı Kodu * :"), Trim::None),
                              text(ym, 813, QStringLiteral("Şifre * :"), Trim::None, true)};
    // The boxes of each platform start disabled and then follow its switch. When loadFields ticks
    // a stored switch, the toggled signal opens them without further code.
    for (auto [on, boxes] : {std::pair{ysOn, ysBoxes}, std::pair{ymOn, ymBoxes}})
        for (QLineEdit* b : boxes) {
            b->setEnabled(false);
            connect(on, &QCheckBox::toggled, b, &QLineEdit::setEnabled);
        }
}

void UCPreferences::buildMessagePage()
{
    // 13: order status messages.
    QWidget* p = page(13, QStringLiteral("Siparişler aşama değiştirdiğinde müşterilerinize otomatik bilgilendirme mesajları "
                                "gönderebilirsiniz. Her aşama için gönderilmesini istediğiniz mesajları aşağıdaki "
                                "seçenekleri kullanarak tanımlayın."));
    m_messageGrid = new QTableWidget(0, 3, p);
    m_messageGrid->setHorizontalHeaderLabels({QString(), QStringLiteral("Sipariş Durumu"), QStringLiteral("Yayınlanacak Mesaj")});
    m_messageGrid->verticalHeader()->hide();
    m_messageGrid->setColumnWidth(0, 18);
    m_messageGrid->setColumnWidth(1, 150);
    m_messageGrid->horizontalHeader()->setStretchLastSection(true);
    p->layout()->addWidget(m_messageGrid);
    // The mark is text and not a check box, so a click on column 0 swaps the two strings. Nothing
    // is written here; shownValues reads the mark at the next save.
    connect(m_messageGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0)
            if (QTableWidgetItem* cell = m_messageGrid->item(row, 0))
                cell->setText(cell->text() == kOn ? kOff : kOn);
    });
}

void UCPreferences::buildPositionPage()
{
    // 14: position.
    QWidget* p = page(14, QStringLiteral("Merkez ofis coğrafi konumu"));
    m_location = new UCLocationText(p);
    m_location->setMapSettings({m_ctx.Temp_Folder, m_ctx.Decoded.Central_Latitude, m_ctx.Decoded.Central_Longitude});
    m_location->setMaximumWidth(300);
    p->layout()->addWidget(m_location);
    text(p, 256, QStringLiteral("Google Maps Api Anahtarı :"), Trim::None);
}

void UCPreferences::servicesEdited()
{
    // During a load the boxes are already changing while m_storedPlatform still holds the previous
    // texts, so a comparison would mean nothing. loadFields calls mappingState itself once both
    // are filled.
    if (!m_loading)
        mappingState();
}

bool UCPreferences::mappingState()
{
    // The window talks with the platform: never while its integration is off (it tried to
    // connect all the same), and with the stored credentials only while the boxes show them.
    bool stored = !m_storedPlatform.isEmpty();
    // Each loaded credential has to equal the text in its box. One changed character switches the
    // button off, and typing it back switches it on again. Before the first load the map is empty
    // and the answer is no.
    for (auto it = m_storedPlatform.cbegin(); it != m_storedPlatform.cend(); ++it)
        stored = stored && m_texts[it.key()].box->text() == it.value();
    const bool on = m_platformOn->isChecked();
    m_mapping->setEnabled(on && stored);
    m_mapping->setToolTip(!on      ? QStringLiteral("Eşleştirme için önce YemekSepeti.Com entegrasyonunu aktive edin.")
                          : !stored ? QStringLiteral("Eşleştirme kayıtlı kullanıcı bilgileriyle çalışır: önce ayarları kaydedin.")
                                    : QString());
    return on && stored;
}

void UCPreferences::openMapping()
{
    // Works the state out afresh instead of relying on how the button was left.
    if (!mappingState())
        return;
    ModuleYemekSepeti::Service service;
    // The settings fill the service first, and the four credentials then replace whatever they
    // gave. These are the loaded texts, which mappingState has just found equal to the boxes.
    ModuleYemekSepeti::Service_From_Settings(service, m_ctx.Settings, m_ctx.settingsGroup());
    service.dataFolder = m_ctx.Data_Folder;
    service.userName = m_storedPlatform.value(802);
    service.password = m_storedPlatform.value(803);
    service.catalogName = m_storedPlatform.value(804);
    service.categoryName = m_storedPlatform.value(805);
    // A function given by the environment takes the finished service and replaces the window
    // below, so that neither client nor dialog is created.
    if (m_env.openMapping) {
        m_env.openMapping(service);
        return;
    }
    QStringList payTypes;
    for (const ModulePreferences::Pay_Type& t : m_ctx.Decoded.Pay_Type_List)
        payTypes << t.Name;
    // Declared before the form that receives it, so it is destroyed after the form.
    ModuleYemekSepeti::Client client(service);
    // The window opens at once and says that it waits for the platform.
    FormYSRelations form(m_ctx.db(), client, payTypes, &m_ctx.Code_Trees, {}, this);
    form.ConnectToYS();
    form.exec();
}

void UCPreferences::loadChoice(int row, const QString& stored)
{
    Choice_Field& c = m_choices[row];
    // Text that matches no value gives -1 and then the fallback. An unknown text in row 151
    // selects MANUAL, while one in row 150, which has no fallback, selects nothing.
    qsizetype index = c.values.indexOf(Texts::rightTrimmed(stored));
    if (index < 0 && !c.fallback.isEmpty())
        index = c.values.indexOf(c.fallback);
    // An exclusive group does not let its checked button be unticked, so exclusivity is lifted
    // while all are cleared. Without this, a value that matches nothing would leave the button of
    // the previous load on.
    c.group->setExclusive(false);
    for (QRadioButton* b : c.buttons)
        b->setChecked(false);
    c.group->setExclusive(true);
    if (index >= 0)
        c.buttons[size_t(index)]->setChecked(true);
}

QString UCPreferences::chosen(int row) const
{
    // checkedId() is -1 while no button is on, and the callers read the empty string as "no
    // choice". The row must have been built by choice(), otherwise there is no group to ask.
    const Choice_Field& c = m_choices[row];
    const int id = c.group->checkedId();
    return id < 0 ? QString() : c.values[id];
}

void UCPreferences::targetEnabled(bool on)
{
    for (QLineEdit* box : m_target) {
        box->setEnabled(on);
        box->setStyleSheet(on ? QStringLiteral("background: white;") : QStringLiteral("background: #F0F0F0;"));
    }
    m_targetCaption->setStyleSheet(on ? QStringLiteral("color: #0000FF;") : QStringLiteral("color: #808080;"));
}

void UCPreferences::updateRegionVisibility()
{
    // The region is for customers created automatically. That is what AUTO means outside console
    // mode; in console mode the same value starts an order instead, so the selector stays hidden.
    const bool visible = !m_ctx.Is_Console_Mode && chosen(102) == QLatin1String("AUTO");
    m_region->setVisible(visible);
    m_regionCaption->setVisible(visible);
}

void UCPreferences::InitControls()
{
    loadFields();
    showPage(0);
}

void UCPreferences::loadFields()
{
    // Stays set until the last line of this method: filling the grids raises cellChanged, and
    // ticking the platform switch raises toggled, just as work by the operator does.
    m_loading = true;
    // Becomes true only when the rows have been read, and loadGrids can take it back.
    // Save_Preferences refuses while it is false, so the state after a failed load cannot be
    // written over the stored values.
    m_filled = false;
    QHash<int, QString> values;
    try {
        values = Load_Values(m_ctx.db());
        m_filled = true;
    } catch (const DbError& e) {
        tell(kPreferencesTitle, e.message());
    }
    // A missing row reads as an empty text. Where that has to be told from a row stored empty, the
    // code below asks values.contains().
    const auto stored = [&](int row) { return Texts::rightTrimmed(values.value(row)); };

    // Host page: from what the settings hold.
    const Host_Address host = Load_Host(m_ctx.Settings, m_ctx.settingsGroup());
    // The reference for Save_Preferences, which writes the host settings only if one of the three
    // values differs from these.
    m_hostAtLoad = host;
    (host.local ? m_hostLocal : m_hostRemote)->setChecked(true);
    m_hostAddress->setText(host.address);
    m_hostAddress->setEnabled(!host.local);
    m_hostPort->setText(host.port);

    // A row that is not in the table leaves its box as it is. The snapshot at the end counts that
    // state as unchanged.
    for (auto it = m_flags.begin(); it != m_flags.end(); ++it)
        if (values.contains(it.key()))
            it->box->setChecked(Flag(values.value(it.key()), it->trimmed));
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it)
        if (values.contains(it.key()))
            it->box->setText(stored(it.key()));

    // Style: the stored description, style 0's when the row is missing.
    QStringList styles;
    for (int i = 0; i < 10; ++i)
        styles << m_ctx.Profile.App_Styles[size_t(i)].DESC;
    const int style = Style_Of(styles, values.value(101), values.contains(101));
    // A negative index means that no style fits. The control character is passed as a text meant
    // to match no description, and as row 101 has no fallback, all buttons then stay off.
    loadChoice(101, style < 0 ? QStringLiteral("\x01") : styles[style]);
    for (int row : {102, 150, 104, 151, 603})
        loadChoice(row, values.value(row));
    loadChoice(602, Slot_Text(Slot_Of(values.value(602))));
    const int workStyle = int(m_ctx.Decoded.Work_Order_Printing_Style);
    const qint64 stored708 = stored(708).toLongLong();
    // Accepts 0, 1 and 2. A stored 5 or -1 becomes 0, and so does text that is no number, since it
    // converts to 0. Without a row, the style already decoded in the context is used.
    loadChoice(708, QString::number(values.contains(708) ? (stored708 > 2 || stored708 < 0 ? 0 : stored708) : workStyle));
    // Set outright from the final choice, here and for row 152 below, so that the result does not
    // depend on which signals the loading raised.
    m_workPrinter->setEnabled(chosen(708) == QLatin1String("1"));
    m_flags[152].box->setEnabled(chosen(151) != QLatin1String("AUTO"));
    updateRegionVisibility();
    m_region->setValue(stored(114));

    const bool target = Flag(values.value(160), false);
    m_flags[160].box->setChecked(target);
    // With the switch off the three boxes show 0, whatever rows 161 to 163 hold.
    for (int i = 0; i < 3; ++i)
        m_target[size_t(i)]->setText(target ? QString::number(Whole_Number(stored(161 + i))) : QStringLiteral("0"));
    // Called directly, because toggled stays silent when the tick has not changed, as in a first
    // load with the switch off.
    targetEnabled(target);

    m_resStart->setText(stored(600));
    m_resEnd->setText(stored(601));

    // Row 200 names one terminal. If it is this one, the box is ticked and locked, so the services
    // cannot be given up here; another terminal takes them over by ticking its own box and saving.
    m_servicesTerminal->setChecked(stored(200) == m_ctx.Terminal_ID);
    m_servicesTerminal->setEnabled(!m_servicesTerminal->isChecked());
    m_location->setText(stored(255));

    loadGrids(values);
    // Filled from the boxes and not from values, so that mappingState compares texts that went
    // through the same trimming and length limit.
    m_storedPlatform.clear();
    for (int row : {802, 803, 804, 805})
        m_storedPlatform.insert(row, m_texts[row].box->text());
    mappingState();
    m_hostTest->setVisible(!m_env.hostLinkUp());
    // What the page read and what it shows for it: only a row whose shown value changes after
    // this is written, so a value shown in another form than stored stays as it is.
    for (int row : m_slipRows)
        values.insert(row, m_loaded.value(row));
    // The loop above has to come first: loadGrids put the slip printers' rows into m_loaded, and
    // this assignment replaces that map.
    m_loaded = values;
    // Taken when all controls are filled. A control set after this point would look like a change
    // made by the operator.
    m_shownAtLoad = shownValues();
    m_loading = false;
}

void UCPreferences::loadGrids(const QHash<int, QString>& values)
{
    // Pay types: rows 1 and 9 (cash and the document discount) keep their names.
    for (int i = 0; i < 9; ++i) {
        const Pay_Type_Cells c = Split_Pay_Type(values.value(400 + i));
        auto* marker = new QTableWidgetItem;
        marker->setFlags(Qt::ItemIsEnabled);
        auto* name = new QTableWidgetItem(c.name);
        if (i == 0 || i == 8) {
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            name->setBackground(QColor(0xE0, 0xE0, 0xE0));
        }
        // The grid takes ownership of its items and deletes those they replace, so repeated loads
        // do not pile them up.
        m_payGrid->setItem(i, 0, marker);
        m_payGrid->setItem(i, 1, name);
        m_payGrid->setItem(i, 2, new QTableWidgetItem(c.account));
    }

    for (int i = 0; i < 8; ++i) {
        const Template_Cells c = Split_Template(values.value(301 + i));
        const QString cells[] = {c.path, c.orientation, c.copies, c.paper};
        // The array is in column order and starts at column 1; column 0 keeps the caption that
        // buildTemplatePage put there.
        for (int col = 1; col <= 4; ++col) {
            auto* item = new QTableWidgetItem(cells[col - 1]);
            if (col == 3)
                item->setFlags(item->flags() | Qt::ItemIsEditable);
            m_templateGrid->setItem(i, col, item);
        }
    }

    m_messageGrid->setEnabled(false);
    m_messageGrid->setRowCount(0);
    // An index above 15 uses style 15, which keeps the upper end of the access fixed.
    const auto& style = m_ctx.Profile.App_Styles[size_t(std::min<int>(m_ctx.Decoded.Application_Style_Index, 15))];
    for (int s = 0; s < 10; ++s) {
        if (style.OSTDESCS[size_t(s)].isEmpty())
            continue;
        m_names.insert(901 + s, QString::fromUtf8(kTabCaptions[13]) + QStringLiteral(" / ") + style.OSTDESCS[size_t(s)]);
        const Message_Cells m = Split_Message(values.value(901 + s));
        const int r = m_messageGrid->rowCount();
        m_messageGrid->insertRow(r);
        auto* mark = new QTableWidgetItem(m.on ? kOn : kOff);
        mark->setFlags(Qt::ItemIsEnabled);
        mark->setData(Qt::UserRole, s);
        auto* status = new QTableWidgetItem(style.OSTDESCS[size_t(s)]);
        status->setFlags(Qt::ItemIsEnabled);
        m_messageGrid->setItem(r, 0, mark);
        m_messageGrid->setItem(r, 1, status);
        m_messageGrid->setItem(r, 2, new QTableWidgetItem(m.text));
    }
    m_messageGrid->setEnabled(true);

    m_installed = m_env.installedPrinters();
    const std::array<QString, 3>& slips = m_ctx.Decoded.Order_Slip_Printers;
    // This terminal's slip printers as the table holds them now, and their rows.
    ModulePreferences::Preferences fresh;
    // The names known to the context are kept as the answer in case the fresh read below fails.
    std::array<QString, 3> names = slips;
    m_slipRows.clear();
    m_loaded.clear();
    try {
        ModulePreferences::Load_Preferences(m_ctx.db(), fresh);
        const auto decoded = ModulePreferences::Decode_Preferences(fresh, m_ctx.Profile, m_ctx.Is_Console_Mode, m_ctx.Terminal_ID);
        names = decoded.Order_Slip_Printers;
        // The printer rows belong to a terminal, so their numbers are found at each load and not
        // written into the code. Entry i of m_slipRows goes with selector i when shownValues
        // collects the values.
        for (const ModulePreferences::Preference_Record* r : ModulePreferences::Own_Printer_Rows(fresh, m_ctx.Terminal_ID)) {
            m_slipRows.push_back(r->PRF_Sequence);
            m_loaded.insert(r->PRF_Sequence, r->PRF_Value);
        }
    } catch (const DbError&) {
        // Without these rows a save would have nothing to compare the printers with, so saving is
        // held back for the whole page.
        m_filled = false;
    }
    for (int i = 0; i < 3; ++i) {
        m_slipPrinters[size_t(i)]->setSource(Printer_List_Source(names[size_t(i)], m_installed));
        m_slipPrinters[size_t(i)]->setValue(Printer_Key(names[size_t(i)], m_installed));
    }
    const QString work = Texts::rightTrimmed(values.value(707));
    m_workPrinter->setSource(Printer_List_Source(work, m_installed));
    m_workPrinter->setValue(Printer_Key(work, m_installed));
}

// Writes to the settings and not to the database, and leaves m_hostAtLoad as it is.
void UCPreferences::Save_HostSettings()
{
    PreferencesLogic::Save_HostSettings(m_ctx.Settings, m_ctx.settingsGroup(),
                                        {m_hostLocal->isChecked(), m_hostAddress->text(), m_hostPort->text()});
}

// Gives the text that each row would be stored with. It runs once after a load and again at a
// save, and the two results are compared, so a normalisation made here affects both sides and does
// not look like a change. The general loops have to come first, because later inserts for rows
// such as 152, 207 and 602 replace what they put in.
QHash<int, QString> UCPreferences::shownValues() const
{
    QHash<int, QString> v;
    for (auto it = m_flags.cbegin(); it != m_flags.cend(); ++it)
        v.insert(it.key(), Flag_Text(it->box->isChecked()));
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        v.insert(it.key(), trimmedAs(it->box->text(), int(it->trim)));
    // A group without a chosen button adds no entry instead of an empty text. Row 602 is the
    // exception and gets the text of slot 0 below.
    for (int row : {101, 102, 150, 104, 151, 602, 603, 708}) {
        const QString c = chosen(row);
        if (!c.isEmpty())
            v.insert(row, c);
    }
    if (chosen(602).isEmpty())
        v.insert(602, Slot_Text(0));
    v.insert(114, m_region->Value());
    const Target_Time t = Normalise_Target_Time(m_target[0]->text(), m_target[1]->text(), m_target[2]->text());
    v.insert(161, QString::number(t.days));
    v.insert(162, QString::number(t.hours));
    v.insert(163, QString::number(t.minutes));
    // The end is worked out with the normalised start and not with the typed one, so the start has
    // to be ready first.
    const QString start = Reservation_Start(m_resStart->text());
    v.insert(600, start);
    v.insert(601, Reservation_End(m_resEnd->text(), start));
    if (chosen(151) == QLatin1String("AUTO"))
        v.insert(152, Flag_Text(false));
    // Has an entry only while the box is ticked. On a terminal that does not run the services, the
    // snapshots at load and at save both lack the row, so the other terminal's id is not replaced
    // by a blank.
    v.remove(200);
    if (m_servicesTerminal->isChecked())
        v.insert(200, m_ctx.Terminal_ID);
    // Replaces the plain box text from the loop above, so the header is also normalised when it
    // was loaded and never typed.
    v.insert(207, Sms_Header(m_texts[207].box->text()));
    v.insert(255, m_location->Text());
    // The items exist only after loadGrids has run. The test of column 1 stands for the whole
    // line, because loadGrids sets all its cells together.
    for (int i = 0; i < 9; ++i)
        if (m_payGrid->item(i, 1))
            v.insert(400 + i, Join_Pay_Type({m_payGrid->item(i, 1)->text(), m_payGrid->item(i, 2)->text()}));
    for (int i = 0; i < 8; ++i)
        if (m_templateGrid->item(i, 1))
            v.insert(301 + i, Join_Template({m_templateGrid->item(i, 1)->text(), m_templateGrid->item(i, 2)->text(),
                                             m_templateGrid->item(i, 3)->text(), m_templateGrid->item(i, 4)->text()}));
    // All ten statuses first get the text of an empty message that is off, and the loop below
    // replaces it for those on the grid. A status without a line therefore reads the same at load
    // and at save.
    for (int s = 0; s < 10; ++s)
        v.insert(901 + s, QStringLiteral("0-"));
    for (int r = 0; r < m_messageGrid->rowCount(); ++r)
        v.insert(901 + m_messageGrid->item(r, 0)->data(Qt::UserRole).toInt(),
                 Join_Message({m_messageGrid->item(r, 0)->text() == kOn, m_messageGrid->item(r, 2)->text()}));
    v.insert(707, m_workPrinter->Text());
    // Follows the pairing made in loadGrids: selector i belongs to row m_slipRows[i]. The stored
    // form is the printer's text followed by ",1".
    for (size_t i = 0; i < m_slipRows.size(); ++i)
        v.insert(m_slipRows[i], m_slipPrinters[i]->Text() + QStringLiteral(",1"));
    return v;
}

// True means that the rows were saved or that nothing had changed. The order is fixed: host
// settings, changed rows, the preferences held in the context, the controls, and last the signal,
// so that its receivers run after both refreshes.
bool UCPreferences::Save_Preferences()
{
    // Nothing was read: there is nothing to compare a change with.
    if (!m_filled)
        return false;
    const Host_Address host{m_hostLocal->isChecked(), m_hostAddress->text(), m_hostPort->text()};
    // m_hostAtLoad is renewed only by loadFields. After a failed database save the host therefore
    // still counts as changed, and the next successful try emits the signal for it.
    const bool hostChanged =
        host.local != m_hostAtLoad.local || host.address != m_hostAtLoad.address || host.port != m_hostAtLoad.port;
    if (hostChanged)
        Save_HostSettings();
    // The printer rows are not part of this list, since their numbers differ between terminals. If
    // 301 were not found, they would be appended at the end.
    std::vector<int> order = Save_Order();
    // The slip printers go between 708 and 301.
    order.insert(std::find(order.begin(), order.end(), 301), m_slipRows.begin(), m_slipRows.end());
    // Works with three states of a row: what the table held, what the page showed for it then, and
    // what it shows now. The second and third tell whether the operator changed something; the
    // first is the raw text that was read.
    const std::vector<ModulePreferences::Preference_Change> changes =
        ModulePreferences::Changed_Preferences(m_loaded, m_shownAtLoad, shownValues(), order);
    std::vector<int> clashes;
    try {
        clashes = ModulePreferences::Save_Changed_Preferences(m_ctx.db(), changes);
    } catch (const DbError& e) {
        tell(kPreferencesTitle, e.message());
        return false;
    }
    // The rows in clashes are named for the operator, by number where no name is registered.
    // Loading again replaces the entries on the page by what is stored, so the operator has to
    // repeat the change on top of the current values.
    if (!clashes.empty()) {
        QStringList names;
        for (int row : clashes)
            names << m_names.value(row, QString::number(row));
        tell(kPreferencesTitle, ModulePreferences::Preference_Conflict_Message(names));
        loadFields();
        return false;
    }
    // The program's cache follows what is stored now, other programs' saves included.
    try {
        // The rows are already written at this point, so a failure here is passed over and does
        // not turn the save into an error.
        ModulePreferences::Load_Preferences(m_ctx.db(), m_ctx.Prefs);
    } catch (const DbError&) {
    }
    loadFields();
    // A save without any change still returns true but sends no signal.
    if (hostChanged || !changes.empty())
        emit PreferencesSaved();
    return true;
}

void UCPreferences::showPage(int index)
{
    // A number out of range is ignored and the current page stays.
    if (index < 0 || index >= kPages)
        return;
    m_stack->setCurrentIndex(index);
    for (int i = 0; i < kPages; ++i)
        m_tabs[size_t(i)]->setStyleSheet(QStringLiteral("text-align: left; padding: 4px; background: ")
                                         + (i == index ? QStringLiteral("#D0D0D0;") : QStringLiteral("#FAFAFA;")));
    // Asked again at each page change, since the link may have come up or gone down meanwhile. The
    // test button is offered only while the link is down.
    m_hostTest->setVisible(!m_env.hostLinkUp());
}

int UCPreferences::currentPage() const
{
    return m_stack->currentIndex();
}

// Handles a double click by column: 1 asks for a file, 2 and 4 step to the next value, 3 opens an
// editor, and the caption column does nothing. Only the cell changes here; the new text reaches
// the database with the next save.
void UCPreferences::templateCellActivated(int row, int column)
{
    QTableWidgetItem* cell = m_templateGrid->item(row, column);
    if (!cell)
        return;
    switch (column) {
    case 1: {
        const QString file = m_env.chooseTemplate
                                 ? m_env.chooseTemplate()
                                 : QFileDialog::getOpenFileName(this, QStringLiteral("Basım şablonu seçimi"), QString(),
                                                                QStringLiteral("Basım Şablonu Dosyaları (*.PVF *.pvf)"));
        if (file.isEmpty())
            return;
        QFile f(file);
        // Reads at most 64 * 2^20 = 67108864 bytes, so a huge file picked by mistake is not loaded
        // whole. A file that cannot be opened gives empty bytes and is still put before
        // Template_Refusal.
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.read(qint64(64) << 20) : QByteArray();
        // Template types count from 1 and grid lines from 0. An empty answer means that the file
        // is accepted; otherwise the cell keeps its old path.
        const QString refusal = Template_Refusal(row + 1, bytes, file);
        if (!refusal.isEmpty()) {
            tell(kPreferencesTitle, refusal);
            return;
        }
        cell->setText(ModulePreferences::Stored_Template_File(file, m_ctx.Program_Folder));
        break;
    }
    case 2: cell->setText(Next_Orientation(cell->text())); break;
    // NoEditTriggers stops editing started by mouse or keyboard, but not a direct call, so this is
    // the one way into a cell editor of this grid.
    case 3: m_templateGrid->editItem(cell); break;
    case 4: cell->setText(Next_Paper(cell->text())); break;
    default: break;
    }
}

void UCPreferences::testHost()
{
    // A second click while the host is asked gives the test up.
    if (m_hostCheck && m_hostCheck->running()) {
        m_hostCheck->cancel();
        return;
    }
    // Created at the first test and used again for later ones. As a child of the page it is
    // deleted together with it.
    if (!m_hostCheck)
        m_hostCheck = new HostConnectionTest(this);
    const QString address = m_hostLocal->isChecked() ? QStringLiteral("localhost") : m_hostAddress->text().trimmed();
    const qint64 port = Whole_Number(m_hostPort->text());
    // While the test runs the button serves to cancel it. Label and cursor are changed before
    // start(), so that the callback, which undoes both for each outcome, cannot come too early.
    m_hostTest->setText(QStringLiteral("İptal"));
    setCursor(Qt::BusyCursor);
    // The number is limited before the cast, because quint16 would wrap around: 70000 would turn
    // into 4464 and a wrong port would be asked.
    m_hostCheck->start(address, quint16(std::clamp<qint64>(port, 0, 65535)), [this](const HostConnectionTest::Result& r) {
        unsetCursor();
        m_hostTest->setText(QStringLiteral("Bağlantıyı Test Et"));
        // The operator gave the test up, so there is no result to report; the label and the cursor
        // are already restored.
        if (r.outcome == HostConnectionTest::Outcome::Cancelled)
            return;
        if (r.outcome == HostConnectionTest::Outcome::Error) {
            tell(kPreferencesTitle, r.errorText);
            tell(QStringLiteral("Hata"), r.errorText + QStringLiteral("\r\n(") + QString::number(r.errorNumber) + QLatin1Char(')'));
        } else {
            tell(kPreferencesTitle, HostConnectionTest::Outcome_Text(r.outcome));
        }
    });
}

void UCPreferences::tell(const QString& title, const QString& text)
{
    if (m_env.tell)
        m_env.tell(title, text);
    else
        QMessageBox::information(this, title, text);
}
