/*
 * Runs a wizard of stacked pages that collects recipients, lets them be corrected, and then sends
 * them an SMS or e-mail or saves them to a file. The builders create every page at the start, and
 * later code reaches the pages by index. m_rows is the shared state: Build_Recipient_List fills
 * it, the grid shows and edits it, and the exports and both sends read it. A change of kind,
 * target or region merely marks the list as out of date; it is rebuilt when page 2 is next shown.
 * Start_Send saves the account first, then SMS goes batch by batch through callbacks, while mail
 * runs to its end within one call.
 */
#include "FormSendMessage.h"

#include "Database.h"
#include "ModulePreferences.h"
#include "PravikContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column numbers of m_grid, which has to keep its header labels in the same order. The grid has
// six columns, but Prepare_List_Grid fills just Mark, Address and Name.
enum Column { Hidden = 0, Mark = 1, Address = 2, Name = 3 };

// The account rows in their order of saving, and their names in a refusal (the fields' labels).
const std::vector<int> kAccountRows = {201, 202, 207, 203, 204, 205, 206, 217, 218};
// Needs an entry for each number in kAccountRows: Save_Account looks names up with value(), which
// gives an empty string for a missing key, so the refusal would name nothing.
const QHash<int, QString> kAccountNames = {
    {201, QStringLiteral("SMS Servis Kullanıcı Adı")}, {202, QStringLiteral("Şifre")},
    {207, QStringLiteral("Mesaj Başlığı")},            {203, QStringLiteral("SMTP Sunucu adı")},
    {204, QStringLiteral("SMTP Kullanıcı Adı")},       {205, QStringLiteral("SMTP Şifre")},
    {206, QStringLiteral("Gönderen Adresi")},          {217, QStringLiteral("Port (465/587)")},
    {218, QStringLiteral("SSL")}};

// Word wrap lets the long hints break into lines instead of forcing the window to their full
// width. The label belongs to `parent`.
QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

FormSendMessage::Environment FormSendMessage::Environment_Of(PravikContext& ctx, const QDate& today)
{
    Environment env;
    // A borrowed pointer, null when there is no connection; the region list then stays empty and
    // Save_Account has nothing to write.
    env.db = ctx.DB_Connection.get();
    env.phoneDisplayMask = ctx.Profile.Phone_Display_Mask;
    env.phoneValidMasks = ctx.Profile.Phone_Valid_Masks;
    env.today = today;
    env.gateway = ModuleKobiKom::Gateway_From_Settings(ctx.Settings, ctx.settingsGroup(), ctx.Data_Folder);
    return env;
}

// The pages come first, then the buttons, then the defaults and the first selection. The toggles
// at the end already run the handlers connected by the builders, so every control those handlers
// touch must exist by then.
FormSendMessage::FormSendMessage(Environment env, const ModulePreferences::Preferences& prefs, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
{
    setWindowTitle(QStringLiteral("Toplu SMS ve E-Posta Gönderimi"));
    m_pages = new QStackedWidget(this);

    // The order of these calls fixes the page indexes 0 to 6 (buildSendingPages adds two).
    // Show_Page, Start_Send and the Next button's limit use those numbers, so a page inserted here
    // shifts them all.
    buildKindPage();
    buildTargetPage();
    buildListPage();
    buildTextPage();
    buildAccountPage(prefs);
    buildSendingPages();
    buildButtons();

    if (!m_env.chooseFile)
        m_env.chooseFile = [this](const QString& filter) {
            return QFileDialog::getSaveFileName(this, QStringLiteral("Farklı Kaydet"), QString(), filter);
        };
    if (!m_env.inform)
        m_env.inform = [this](const QString& text) {
            QMessageBox::information(this, QStringLiteral("Pravik Sipariş Takibi"), text);
        };

    // Reset_Wizard: SMS to all customers, page 0.
    m_sms->setChecked(true);
    m_targets[SendMessageLogic::All]->setChecked(true);
    m_region->setEnabled(false);
    // Comes last because it reads the kind and export choices and sets the state of the buttons.
    Show_Page(0);
}

// The two radio buttons exclude each other through their common parent page. The export box is an
// addition to the SMS choice, not a third kind.
void FormSendMessage::buildKindPage()
{
    // 0: message kind.
    auto* kindPage = new QWidget(this);
    auto* kindLayout = new QVBoxLayout(kindPage);
    m_sms = new QRadioButton(QStringLiteral("Bir SMS mesajı yayınlamak istiyorum"), kindPage);
    m_mail = new QRadioButton(QStringLiteral("Bir E-Posta mesajı yayınlamak istiyorum"), kindPage);
    m_export = new QCheckBox(
        QStringLiteral("Mesajları farklı bir servis sağlayıcı veya program üzerinden yayınlamak istiyorum."), kindPage);
    kindLayout->addWidget(m_sms);
    kindLayout->addWidget(m_mail);
    kindLayout->addWidget(m_export);
    kindLayout->addWidget(note(QStringLiteral("Program çalışmak istediğiniz servis sağlayıcının sistemine veya programına "
                                              "yüklenmek üzere gönderim listenizi oluşturur ve bir Excel tablosu olarak kaydeder."),
                               kindPage));
    kindLayout->addWidget(note(QStringLiteral("SMS servislerimiz KOBİKOM üzerinden işletimektedir."), kindPage));
    kindLayout->addStretch();
    m_pages->addWidget(makePage(QStringLiteral("1. Mesaj Türü"), kindPage));
    // Going from SMS to e-mail toggles both radio buttons, so this handler runs more than once for
    // a single click. It may, since it just derives its state again from what is checked.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_sms, m_mail, m_export})
        connect(b, &QAbstractButton::toggled, this, [this] {
            m_export->setEnabled(m_sms->isChecked());
            // Clears the tick as well as disabling the box; otherwise Show_Page would still see an
            // export and end an e-mail run at the list page.
            if (!m_sms->isChecked())
                m_export->setChecked(false);
            listOutOfDate();
        });
}

// Offers the four target groups and the region picker, which is enabled just for the last of them.
void FormSendMessage::buildTargetPage()
{
    // 1: target group.
    auto* targetPage = new QWidget(this);
    auto* targetLayout = new QVBoxLayout(targetPage);
    // The position in this array is the SendMessageLogic::Target value: Build_Recipient_List casts
    // the index of the checked button to Target. Reordering the texts alone would send to a
    // different group than the one shown.
    const QString targetTexts[4] = {QStringLiteral("Kayıtlı Tüm Müşterilere Gönder"),
                                    QStringLiteral("Son 30 gündür sipariş vermeyen müşterilere gönder"),
                                    QStringLiteral("Son 60 gündür sipariş vermeyen müşterilere gönder"),
                                    QStringLiteral("Sadece seçilen bölgede / kategoride yer alan müşterilere gönder")};
    for (int i = 0; i < 4; ++i) {
        m_targets[i] = new QRadioButton(targetTexts[i], targetPage);
        targetLayout->addWidget(m_targets[i]);
        // m_region is created after this loop, so no target may be checked inside the loop: the
        // handler would use the picker before it exists. The constructor does the first check.
        connect(m_targets[i], &QRadioButton::toggled, this, [this] {
            m_region->setEnabled(m_targets[SendMessageLogic::Region]->isChecked());
            listOutOfDate();
        });
    }
    m_region = new QComboBox(targetPage);
    // The empty first entry is the current one at the start and stands for no region chosen; its
    // data is an empty string.
    m_region->addItem(QString(), QString());
    if (m_env.db) {
        QSqlQuery q = m_env.db->query(QStringLiteral("SELECT RGN_Code, RGN_Description FROM REGIONS ORDER BY RGN_Code"));
        // The visible text joins code and description, while the item's data holds the code alone.
        // A region with code 05 and description Merkez reads "05 - Merkez" and hands 05 to the
        // list query.
        while (q.next())
            m_region->addItem(q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString(), q.value(0));
    }
    connect(m_region, &QComboBox::currentIndexChanged, this, [this] { listOutOfDate(); });
    targetLayout->addWidget(m_region);
    targetLayout->addStretch();
    m_pages->addWidget(makePage(QStringLiteral("2. Hedef Alıcı Grubu"), targetPage));
}

// Edits travel in a circle: a changed cell is written to m_rows, and the grid is then drawn again
// from m_rows, which stays the authority.
void FormSendMessage::buildListPage()
{
    // 2: recipient list.
    auto* listPage = new QWidget(this);
    auto* listLayout = new QVBoxLayout(listPage);
    m_grid = new QTableWidget(0, 6, listPage);
    m_grid->setHorizontalHeaderLabels({QString(), QString(), QStringLiteral("Adres / GSM No"), QStringLiteral("Kişi/müşteri"),
                                       QStringLiteral("pOrdNo"), QStringLiteral("pCustNo")});
    for (int c : {0, 4, 5})
        m_grid->setColumnHidden(c, true);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(Mark, 20);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    // Name takes the width left over, so the last-section stretch is switched off above; the last
    // section is a hidden column.
    m_grid->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    m_add = new QPushButton(QStringLiteral("Ekle"), listPage);
    listLayout->addWidget(m_grid, 1);
    listLayout->addWidget(m_add);
    listLayout->addWidget(note(QStringLiteral("Gönderim listesi belirttiğiniz seçenekler dahilnde bir GSM numarası (SMS gönderimi) "
                                              "veya bir e-posta adresi (e-mail gönderimi) içeren hesaplardan (kişilerden) "
                                              "oluşturulmuştur\n\nListeden çıkarmak istediğiniz hesapların üzerine çift "
                                              "tıklayarak pasif duruma getirebilirsiniz."),
                               listPage));
    m_pages->addWidget(makePage(QStringLiteral("3. Gönderim Listesi"), listPage));
    // The column is ignored, so a double click on any cell toggles its whole row.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { Toggle_Row(row); });
    // The row is added to m_rows first and then drawn, because the grid is never a source of rows.
    // Its address and name are filled in afterwards by editing the cells.
    connect(m_add, &QPushButton::clicked, this, [this] {
        m_rows.push_back({false, QString(), QString()});
        Prepare_List_Grid();
        m_grid->scrollToBottom();
    });
    // itemChanged is emitted for changes made by code as well as by the user. Without the
    // m_filling test, Prepare_List_Grid would call itself again through this handler while
    // drawing.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->row() >= int(m_rows.size()))
            return;
        Recipient_Row& row = m_rows[size_t(item->row())];
        if (item->column() == Address)
            SendMessageLogic::Edit_Address(row, kind(), item->text(), m_env.phoneDisplayMask, m_env.phoneValidMasks);
        else if (item->column() == Name)
            row.Name = item->text();
        // Shows what was really stored in the row, including its validity colour. The redraw
        // replaces the cell items, the edited one too, so `item` must not be used after this call.
        Prepare_List_Grid();
    });
}

void FormSendMessage::buildTextPage()
{
    // 3: message text.
    auto* textPage = new QWidget(this);
    auto* textLayout = new QVBoxLayout(textPage);
    m_textPages = new QStackedWidget(textPage);
    auto* smsPart = new QWidget(textPage);
    auto* smsLayout = new QVBoxLayout(smsPart);
    smsLayout->addWidget(note(QStringLiteral("Toplam 160 karakteri geçmeyecek şekilde SMS mesajınızı yazın."), smsPart));
    m_smsText = new QPlainTextEdit(smsPart);
    m_counter = new QLabel(QStringLiteral("Kalan : 160"), smsPart);
    m_csv = new QPushButton(QStringLiteral("Listeyi CSV Dosyası Olarak Kaydet"), smsPart);
    smsLayout->addWidget(m_smsText, 1);
    smsLayout->addWidget(m_counter);
    smsLayout->addWidget(m_csv);
    auto* mailPart = new QWidget(textPage);
    auto* mailLayout = new QFormLayout(mailPart);
    m_subject = new QLineEdit(mailPart);
    m_body = new QPlainTextEdit(mailPart);
    mailLayout->addRow(QStringLiteral("Konu :"), m_subject);
    mailLayout->addRow(QStringLiteral("Mesaj :"), m_body);
    // The SMS part has to be added first: Show_Page passes kind() straight in as the index of this
    // stack, and of the account stack as well.
    m_textPages->addWidget(smsPart);
    m_textPages->addWidget(mailPart);
    textLayout->addWidget(m_textPages);
    m_pages->addWidget(makePage(QStringLiteral("4. Mesaj Metni"), textPage));
    connect(m_smsText, &QPlainTextEdit::textChanged, this, [this] {
        // Folding has to leave its own result unchanged. setPlainText emits textChanged again, and
        // a fold that kept altering the text would recurse without end. The nested call updates
        // the counter, which is why the outer one returns early.
        const QString folded = SendMessageLogic::Fold_Turkish(m_smsText->toPlainText());
        if (folded != m_smsText->toPlainText()) {
            m_smsText->setPlainText(folded); // comes back here once more, unchanged
            // setPlainText puts the cursor back at the start; moving it to the end lets typing
            // continue. This also happens after a change in the middle of the text.
            m_smsText->moveCursor(QTextCursor::End);
            return;
        }
        bool over = false;
        m_counter->setText(SendMessageLogic::Counter_Text(folded, &over));
        m_counter->setStyleSheet(over ? QStringLiteral("color: red;") : QStringLiteral("color: grey;"));
    });
    connect(m_csv, &QPushButton::clicked, this, [this] {
        const QString path = m_env.chooseFile(QStringLiteral("*.csv"));
        if (path.isEmpty())
            return;
        QSaveFile file(path);
        const QByteArray csv = SendMessageLogic::List_Csv(m_rows);
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failure in any of the three steps leaves an existing file as it was. The error is shown
        // and the wizard stays open.
        if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
            m_env.inform(file.errorString());
            return;
        }
        m_env.inform(u'"' + path + QStringLiteral("\" başarı ile oluşturuldu"));
        close();
    });
}

void FormSendMessage::buildAccountPage(const ModulePreferences::Preferences& prefs)
{
    // 4: account.
    auto* accountPage = new QWidget(this);
    auto* accountLayout = new QVBoxLayout(accountPage);
    m_accountPages = new QStackedWidget(accountPage);
    auto* smsAccount = new QWidget(accountPage);
    auto* smsForm = new QFormLayout(smsAccount);
    m_smsUser = new QLineEdit(smsAccount);
    m_smsPassword = new QLineEdit(smsAccount);
    m_header = new QLineEdit(smsAccount);
    smsForm->addRow(QStringLiteral("SMS Servis Kullanıcı Adı :"), m_smsUser);
    smsForm->addRow(QStringLiteral("Şifre :"), m_smsPassword);
    smsForm->addRow(QStringLiteral("Mesaj Başlığı :"), m_header);
    smsForm->addRow(note(QStringLiteral("Mesaj listeniz başarı ile oluşturuldu.\n\nMesajları iletmeye başlamak için SMS servis "
                                        "kullanıcı adı ve şifrenizi yazdıktan sonra 'GÖNDER' butonuna tıklayınız."),
                         smsAccount));
    auto* mailAccount = new QWidget(accountPage);
    auto* mailForm = new QFormLayout(mailAccount);
    m_server = new QLineEdit(mailAccount);
    m_smtpUser = new QLineEdit(mailAccount);
    m_smtpPassword = new QLineEdit(mailAccount);
    m_sender = new QLineEdit(mailAccount);
    m_port = new QLineEdit(mailAccount);
    m_ssl = new QCheckBox(QStringLiteral("SSL"), mailAccount);
    for (QLineEdit* secret : {m_smsPassword, m_smtpPassword})
        secret->setEchoMode(QLineEdit::Password);
    mailForm->addRow(QStringLiteral("SMTP Sunucu adı :"), m_server);
    mailForm->addRow(QStringLiteral("SMTP Kullanıcı Adı :"), m_smtpUser);
    mailForm->addRow(QStringLiteral("SMTP Şifre :"), m_smtpPassword);
    mailForm->addRow(QStringLiteral("Gönderen Adresi :"), m_sender);
    mailForm->addRow(QStringLiteral("Port (465/587):"), m_port);
    mailForm->addRow(QString(), m_ssl);
    mailForm->addRow(note(QStringLiteral("Bir WEB HOSTING 'e veya bir MAIL HOSTING paketine sahipseniz, bu pakete ait SMTP sunucusu "
                                         "ayarlarını girerek mail göndermeye başlayabilirsiniz. (SMTP sunucu ayarlarını öğrenmek "
                                         "için hosting servis sağlayıcınız ile iletişim kurunuz.)"),
                          mailAccount));
    m_accountPages->addWidget(smsAccount);
    m_accountPages->addWidget(mailAccount);
    accountLayout->addWidget(m_accountPages);
    m_pages->addWidget(makePage(QStringLiteral("5. Gönderim."), accountPage));
    // textEdited is emitted for the user's typing but not for setText, so the handler doesn't
    // trigger itself. For the same reason a header loaded from the preferences is not folded here;
    // Send_Bulk_SMS folds it again.
    connect(m_header, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_header->setText(SendMessageLogic::Fold_Originator(text));
        m_header->end(false);
    });
    // Needs all the account fields above to exist.
    Load_Account(prefs);
}

// Takes two snapshots, because the stored row and what its field gives back can differ. If row 218
// is stored empty, the box is unticked and Account_Values reports FALSE; with that remembered as
// shown, an untouched box can be told from one the user changed.
void FormSendMessage::Load_Account(const ModulePreferences::Preferences& prefs)
{
    using ModulePreferences::Get_Preference;
    m_smsUser->setText(Get_Preference(prefs, 201));
    m_smsPassword->setText(Get_Preference(prefs, 202));
    m_header->setText(Get_Preference(prefs, 207));
    m_server->setText(Get_Preference(prefs, 203));
    m_smtpUser->setText(Get_Preference(prefs, 204));
    m_smtpPassword->setText(Get_Preference(prefs, 205));
    m_sender->setText(Get_Preference(prefs, 206));
    m_port->setText(Get_Preference(prefs, 217));
    // The comparison is case-sensitive: just the exact text TRUE ticks the box.
    m_ssl->setChecked(Get_Preference(prefs, 218) == QLatin1String("TRUE"));
    m_accountLoaded = ModulePreferences::Preference_Rows(prefs, kAccountRows);
    // Has to follow the setters, since it reads the fields back.
    m_accountShown = Account_Values();
}

// Returns null for an unknown row, and for 218 too, whose control is a check box and not a line
// edit.
QLineEdit* FormSendMessage::accountBox(int row) const
{
    for (auto [number, box] : {std::pair{201, m_smsUser}, {202, m_smsPassword}, {207, m_header}, {203, m_server},
                               {204, m_smtpUser}, {205, m_smtpPassword}, {206, m_sender}, {217, m_port}})
        if (number == row)
            return box;
    return nullptr;
}

// Has to cover the rows in kAccountRows. Texts are taken as typed; the trimming of port, user,
// sender and header happens at sending and doesn't reach the stored values.
QHash<int, QString> FormSendMessage::Account_Values() const
{
    return {{201, m_smsUser->text()},   {202, m_smsPassword->text()},  {207, m_header->text()},
            {203, m_server->text()},    {204, m_smtpUser->text()},     {205, m_smtpPassword->text()},
            {206, m_sender->text()},    {217, m_port->text()},
            {218, m_ssl->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")}};
}

// These two pages carry no step heading and are opened by Start_Send directly; the Next button
// stops before them.
void FormSendMessage::buildSendingPages()
{
    // 5: SMS sending; 6: e-mail sending.
    auto* smsSend = new QWidget(this);
    auto* smsSendLayout = new QVBoxLayout(smsSend);
    m_smsProgress = new QProgressBar(smsSend);
    m_status = new QLabel(smsSend);
    m_error = new QLabel(smsSend);
    m_error->setStyleSheet(QStringLiteral("color: red;"));
    m_error->setWordWrap(true);
    smsSendLayout->addWidget(m_smsProgress);
    smsSendLayout->addWidget(m_status);
    smsSendLayout->addWidget(m_error, 1);
    m_pages->addWidget(smsSend);
    auto* mailSend = new QWidget(this);
    auto* mailSendLayout = new QVBoxLayout(mailSend);
    mailSendLayout->addWidget(new QLabel(QStringLiteral("Gönderiliyor..."), mailSend));
    m_mailProgress = new QProgressBar(mailSend);
    m_log = new QPlainTextEdit(mailSend);
    m_log->setReadOnly(true);
    mailSendLayout->addWidget(m_mailProgress);
    mailSendLayout->addWidget(m_log, 1);
    m_pages->addWidget(mailSend);
}

void FormSendMessage::buildButtons()
{
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    m_back = new QPushButton(QStringLiteral("<< Geri"), this);
    m_next = new QPushButton(QStringLiteral("İleri >>"), this);
    m_finish = new QPushButton(QStringLiteral("Gönder"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    // Page 4 is the limit, because the pages after it belong to a running send: from 4, min(5, 4)
    // stays at 4.
    connect(m_next, &QPushButton::clicked, this, [this] { Show_Page(std::min(page() + 1, 4)); });
    connect(m_back, &QPushButton::clicked, this, [this] { Show_Page(std::max(page() - 1, 0)); });
    connect(m_finish, &QPushButton::clicked, this, [this] {
        // The caption is the button's state. Show_Page sets "Gönder" or "Listeyi Kaydet" and
        // Start_Send sets "SON", so a caption changed there must be changed here too, or the click
        // falls through to a send.
        const QString caption = m_finish->text();
        if (caption == QLatin1String("SON")) {
            close();
        } else if (caption == QLatin1String("Listeyi Kaydet")) {
            const QString path = m_env.chooseFile(QStringLiteral("Excel Çalışma Sayfası (*.xlsx)"));
            // A cancelled dialog or a save that returns false leaves the wizard open with its list
            // intact.
            if (!path.isEmpty() && SendMessageLogic::Save_List_Xlsx(m_rows, path))
                close();
        } else {
            Start_Send();
        }
    });
}

FormSendMessage::~FormSendMessage() = default;

void FormSendMessage::closeEvent(QCloseEvent* event)
{
    // Without an SMS run the pointer is null and the reset does nothing.
    m_smsContext.reset();
    QWidget::closeEvent(event);
}

// Puts a bold heading above `body`. The layout makes `body` a child of the new page, whatever
// parent it was created with.
QWidget* FormSendMessage::makePage(const QString& title, QWidget* body)
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* heading = new QLabel(title, page);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    layout->addWidget(body, 1);
    return page;
}

int FormSendMessage::page() const
{
    return m_pages->currentIndex();
}

// Anything but a checked e-mail option counts as SMS. The result also serves as the index into the
// text and account stacks.
SendMessageLogic::Kind FormSendMessage::kind() const
{
    return m_mail->isChecked() ? SendMessageLogic::Email : SendMessageLogic::Sms;
}

// Sets the page, the inner stacks and the buttons together, so moves between pages 0 to 4 should
// go through here. With export ticked the path ends at page 2: Next is disabled there and the
// finish button saves the list.
void FormSendMessage::Show_Page(int page)
{
    m_pages->setCurrentIndex(page);
    // Done on each call, because the user may have gone back to page 0 and changed the kind.
    m_textPages->setCurrentIndex(kind());
    m_accountPages->setCurrentIndex(kind());
    const bool exporting = m_export->isChecked();
    m_finish->setText(exporting ? QStringLiteral("Listeyi Kaydet") : QStringLiteral("Gönder"));
    switch (page) {
    case 0:
        m_back->setEnabled(false);
        m_next->setEnabled(true);
        m_finish->setEnabled(false);
        break;
    case 2:
        // A list that is still current is kept, so going on to page 3 and back preserves toggled
        // marks and edited cells. After a change of kind, target, region or export it is built
        // anew and those edits are lost.
        if (!m_listCurrent)
            Build_Recipient_List();
        m_back->setEnabled(true);
        m_next->setEnabled(!exporting);
        m_finish->setEnabled(exporting);
        break;
    case 4:
        m_back->setEnabled(true);
        m_next->setEnabled(false);
        m_finish->setEnabled(true);
        break;
    // Pages 1 and 3: free movement both ways, nothing to finish yet.
    default:
        m_back->setEnabled(true);
        m_next->setEnabled(true);
        m_finish->setEnabled(false);
    }
}

void FormSendMessage::Build_Recipient_List()
{
    SendMessageLogic::Target target = SendMessageLogic::All;
    for (int i = 0; i < 4; ++i)
        if (m_targets[i]->isChecked())
            target = SendMessageLogic::Target(i);
    // The region is passed for every target, even while its box is disabled; `target` tells which
    // group is meant.
    m_rows = SendMessageLogic::Build_Recipient_List(*m_env.db, kind(), target, m_region->currentData().toString(),
                                                    m_env.today, m_env.phoneDisplayMask, m_env.phoneValidMasks);
    m_listCurrent = true;
    Prepare_List_Grid();
}

// Redraws the whole grid from m_rows. Grid row i has to stay m_rows[i], as the toggle and edit
// handlers index by it; sorting the grid alone would make them change the wrong recipient.
void FormSendMessage::Prepare_List_Grid()
{
    m_filling = true;
    m_grid->setRowCount(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Recipient_Row& row = m_rows[size_t(i)];
        auto* mark = new QTableWidgetItem(row.Active ? QStringLiteral("✔") : QStringLiteral("✖"));
        // Enabled but not editable, so a double click on the mark toggles the row without opening
        // an editor.
        mark->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(i, Mark, mark);
        auto* address = new QTableWidgetItem(row.Address);
        if (!row.Valid)
            address->setForeground(Qt::red);
        m_grid->setItem(i, Address, address);
        m_grid->setItem(i, Name, new QTableWidgetItem(row.Name));
    }
    m_filling = false;
}

// An index outside the list is ignored. A row switched off stays in m_rows, so a second toggle
// brings it back.
void FormSendMessage::Toggle_Row(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_rows[size_t(row)].Active = !m_rows[size_t(row)].Active;
    Prepare_List_Grid();
}

// Without a database there is nothing to save, and the send may go on.
bool FormSendMessage::Save_Account()
{
    if (!m_env.db)
        return true;
    // Works from three states: the rows as read, what the fields gave right after loading, and
    // what they give now.
    const std::vector<ModulePreferences::Preference_Change> changes =
        ModulePreferences::Changed_Preferences(m_accountLoaded, m_accountShown, Account_Values(), kAccountRows);
    const std::vector<int> clashes = ModulePreferences::Save_Changed_Preferences(*m_env.db, changes);
    if (clashes.empty())
        return true;
    QStringList names;
    for (int row : clashes)
        names << kAccountNames.value(row);
    m_env.inform(ModulePreferences::Preference_Conflict_Message(names));
    // Loading the stored rows renews both snapshots along with the fields, so the next attempt is
    // compared with the current database state. What the user had typed in the account fields is
    // replaced.
    ModulePreferences::Preferences stored;
    ModulePreferences::Load_Preferences(*m_env.db, stored);
    Load_Account(stored);
    return false;
}

void FormSendMessage::Start_Send()
{
    // Saved first: a refused or failed save leaves the wizard on its account page, nothing sent.
    if (!Save_Account())
        return;
    m_cancel->hide();
    m_back->hide();
    m_next->hide();
    m_finish->hide();
    // Set while the button is hidden; once End_Send shows it again, a click closes the window. The
    // pages below are switched directly, since Show_Page would set the caption back to "Gönder".
    m_finish->setText(QStringLiteral("SON"));
    if (kind() == SendMessageLogic::Sms) {
        // The run goes on while the window takes input; "Vazgeç" closes it, which ends the run.
        m_cancel->show();
        m_pages->setCurrentIndex(5);
        // Can return while batches are still under way, so End_Send is called by the last
        // Send_Next_Batch and not here.
        Send_Bulk_SMS();
    } else {
        m_pages->setCurrentIndex(6);
        Send_Bulk_Mail();
        End_Send();
    }
}

void FormSendMessage::End_Send()
{
    m_cancel->hide();
    m_finish->setEnabled(true);
    m_finish->show();
}

void FormSendMessage::Send_Bulk_SMS()
{
    m_status->clear();
    m_error->clear();
    // At least 1, because a range of 0 to 0 turns a QProgressBar into a busy indicator, which an
    // empty list would otherwise cause.
    m_smsProgress->setRange(0, std::max<int>(1, int(m_rows.size())));
    const QString user = m_smsUser->text();
    const QString password = m_smsPassword->text();
    const QString originator = SendMessageLogic::Fold_Originator(m_header->text().trimmed());
    m_walk = std::make_unique<SendMessageLogic::Sms_Walk>(m_rows, m_smsText->toPlainText());
    m_smsContext = std::make_unique<QObject>();
    const QString text = m_walk->message();
    m_sendBatch = [this, user, password, originator, text](const QString& recipients, std::function<void(qint16)> done) {
        if (m_env.sendSms)
            done(m_env.sendSms(user, password, recipients, originator, text));
        else
            ModuleKobiKom::Start_SMS(m_env.gateway, user, password, recipients, originator, text,
                                     QStringLiteral("MASS-SEND"), m_smsContext.get(), std::move(done));
    };
    Send_Next_Batch();
}

// Each batch is started once the one before it was answered.
void FormSendMessage::Send_Next_Batch()
{
    // Copied into the answer callback below, since this call has ended by the time a gateway
    // answer arrives.
    const auto progress = [this](int row, const QString& status) {
        m_smsProgress->setValue(row);
        m_status->setText(status);
    };
    // An empty string means there are no more batches. With two batches the calls run: first
    // batch, answer, second batch, answer, empty string, then the result and End_Send.
    const QString recipients = m_walk->Next_Batch(progress);
    if (!recipients.isEmpty()) {
        m_sendBatch(recipients, [this, progress](qint16 result) {
            m_walk->Answered(result, progress); // a refused batch leaves no next one
            Send_Next_Batch();
        });
        return;
    }
    const SendMessageLogic::Sms_Run run = m_walk->Result();
    m_status->setText(run.Status);
    m_error->setText(run.Error);
    End_Send();
}

// Sends to the list within this one call. An empty list returns at once, so the progress range
// below is at least 1.
void FormSendMessage::Send_Bulk_Mail()
{
    if (m_rows.empty())
        return;
    Smtp_Account account;
    account.server = m_server->text();
    // Text that is not a number gives port 0; " 587 " gives 587 after trimming.
    account.port = m_port->text().trimmed().toInt();
    account.ssl = m_ssl->isChecked();
    account.user = m_smtpUser->text().trimmed();
    account.password = m_smtpPassword->text();
    account.sender = m_sender->text().trimmed();
    const QString subject = m_subject->text();
    const QString html = SendMessageLogic::Wrap_Mail_Body(m_body->toPlainText());
    // One mailer, and so one connection, for the whole run.
    std::unique_ptr<SmtpMailer> mailer;
    if (!m_env.sendMail)
        mailer = std::make_unique<SmtpMailer>(account, m_env.smtp);
    m_mailProgress->setRange(0, int(m_rows.size()));
    QStringList log;
    SendMessageLogic::Send_Bulk_Mail(
        m_rows,
        [&](const QString& to) {
            // A user name without a password is answered with this description and no sending
            // attempt, for each address in turn. With no user name the mail goes ahead without
            // this check.
            if (!account.user.isEmpty() && account.password.isEmpty()) {
                Mail_Result r;
                r.description = QStringLiteral("SMTP şifresi tanımlı değil");
                return r;
            }
            return mailer ? mailer->Send(to, subject, html) : m_env.sendMail(account, to, subject, html);
        },
        {}, log,
        [&](int row) {
            m_mailProgress->setValue(row);
            // `log` is captured by reference and grows during the run, so the whole text is set
            // again on each report.
            m_log->setPlainText(log.join(u'\n'));
        });
    // Fills the bar and shows the complete log once the run is over, whatever row was reported
    // last.
    m_mailProgress->setValue(int(m_rows.size()));
    m_log->setPlainText(log.join(u'\n'));
}
