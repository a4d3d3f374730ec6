/*
 * Moves a table's open bill to an empty table, or merges another open bill into it, through a
 * modal dialog. Set_Source_Table has to be called first: it stores the source table and its
 * current order, then selects the move mode. Mode_Button fills the picker with tables that suit
 * the mode, and a click there reaches Table_Chosen, which asks, runs the operation and acts on its
 * outcome. A refusal is explained by Gone_Sentence and Refusal_Text, after which the dialog closes
 * or reads the tables again.
 */
#include "FormTableOperations.h"

#include "BillFate.h"
#include "Database.h"
#include "ModuleTavlo.h"
#include "ModuleTavloRecords.h"
#include "TableOperations.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCOpTableSelector.h"
#include "UCWButton.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QScreen>

FormTableOperations::FormTableOperations(TavloShell& shell, QWidget* parent) : QDialog(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("FormTableOperations"));
    setWindowTitle(QStringLiteral("Masa İşlemleri"));
    setModal(true);
    // The class name as selector keeps the white background on the dialog itself, so the buttons
    // and the picker do not inherit it.
    setStyleSheet(QStringLiteral("FormTableOperations { background: white; }"));
    const QString icons = shell.context().Icon_Folder;
    m_label1 = new QLabel(this);
    QFont f1(QStringLiteral("Arial"), 12);
    f1.setBold(true);
    m_label1->setFont(f1);
    m_label1->setStyleSheet(QStringLiteral("color: rgb(255,128,0);"));
    m_label2 = new QLabel(this);
    m_label2->setFont(QFont(QStringLiteral("Arial"), 11));
    m_label2->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
    const char* const captions[3] = {"Masa Değiştirme", "Masa Birleştirme", "Adisyon Ayırma"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new UCWButton(this);
        b->SetCaption(QString::fromUtf8(captions[i]));
        b->SetIcon(icons, QStringLiteral("oTable.png"));
        // The index is captured by value; a reference to the loop variable would dangle by the
        // time of a click.
        connect(b, &UCWButton::Clicked, this, [this, i] { Mode_Button(i); });
        m_modes[size_t(i)] = b;
    }
    // Splitting a bill is not offered.
    m_modes[Split]->hide();
    m_close = new UCWButton(this);
    m_close->SetCaption(QStringLiteral("Kapat"));
    m_close->SetIcon(icons, QStringLiteral("Close.png"));
    m_close->SetBackColor(QColor(240, 212, 209));
    connect(m_close, &UCWButton::Clicked, this, &QDialog::reject);
    m_picker = new UCOpTableSelector(shell.context().db(), icons, this);
    connect(m_picker, &UCOpTableSelector::TableClicked, this, &FormTableOperations::Table_Chosen);
    QSize size(1024, 600);
    // Takes 80% of the screen's width and 70% of its height, so 1920 x 1080 gives 1536 x 756.
    // Multiplying before dividing keeps the integer division from rounding the factor to zero.
    // Without a screen the size stays 1024 x 600.
    if (const QScreen* screen = QApplication::primaryScreen())
        size = QSize(screen->geometry().width() * 8 / 10, screen->geometry().height() * 7 / 10);
    resize(size);
}

// Places everything by hand, as the dialog has no layout. The std::max calls keep sizes at 1 or
// more when the window is smaller than the margins.
void FormTableOperations::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    m_label1->setGeometry(64, 16, std::max(1, w - 180), 22);
    m_label2->setGeometry(64, 38, std::max(1, w - 180), 22);
    m_close->setGeometry(w - 82, 8, 74, 56);
    for (int i = 0; i < 3; ++i)
        m_modes[size_t(i)]->setGeometry(8, 84 + 72 * i, 175, 64);
    // QRect::right() is x + width - 1, hence the + 1: 8 + 175 - 1 = 182, plus 1 and a gap of 16,
    // gives 199. The buttons have to be placed before this is read.
    const int left = m_modes[0]->geometry().right() + 1 + 16;
    m_picker->setGeometry(left + 4, 84 + 4, std::max(1, w - 16 - left - 10), std::max(1, h - 16 - 84 - 8));
}

void FormTableOperations::Set_Source_Table(const QString& code, const QString& description)
{
    m_source = code;
    m_sourceDescription = description;
    // The bill acted on, so that a refusal can say where it went meanwhile.
    try {
        // Read now because, once another terminal has closed or moved the bill, the table no
        // longer leads to it. A failed read leaves 0, which Gone_Sentence answers with an empty
        // text, so only the wording of a refusal gets less exact.
        m_sourceOrder = TableOperations::Stored_Active_Order(m_shell.context().db(), code);
    } catch (const DbError&) {
        m_sourceOrder = 0;
    }
    Mode_Button(Move);
}

// Switches the mode and reloads the picker for it, passing 1 for a move and 2 for a merge. The
// first three characters of the source code select the lounge shown first.
void FormTableOperations::Mode_Button(int index)
{
    if (index == Split)
        return;
    m_mode = index;
    for (int i = 0; i < 3; ++i)
        m_modes[size_t(i)]->SetBackColor(i == index ? QColor(240, 240, 240) : Qt::white);
    if (index == Move) {
        m_label1->setText(QStringLiteral("Masa Değiştirme"));
        m_label2->setText(m_sourceDescription + QStringLiteral(" hesabının taşınacağı boş masayı seçin."));
    } else {
        m_label1->setText(QStringLiteral("Masa/Adisyon Birleştirme"));
        m_label2->setText(m_sourceDescription + QStringLiteral(" hesabına eklenecek olan açık adisyonu seçin."));
    }
    try {
        m_picker->Click_Lounge(m_source.left(3), m_source, index == Move ? 1 : 2);
    } catch (const DbError& e) {
        m_shell.Show_Message(QStringLiteral("Poor.Png"), QStringLiteral("Masalar okunamadı: ") + e.message(), 4);
    }
}

// The direction depends on the mode: a move takes the source's bill to the clicked table, while a
// merge adds the clicked table's bill to the source.
void FormTableOperations::Table_Chosen(const QString& code, const QString& description)
{
    const QString question =
        m_mode == Move ? QStringLiteral("<") + m_sourceDescription + QStringLiteral("> masasında açık bulunan adisyon <")
                             + description + QStringLiteral("> masasına taşınacaktır")
                       : QStringLiteral("<") + description + QStringLiteral("> masasında açık bulunan adisyon <")
                             + m_sourceDescription + QStringLiteral("> masası hesabına eklenecektir");
    // An answer other than 1 closes the dialog with no bill touched. It closes with accept() as
    // well, so the dialog's result does not tell whether anything was changed.
    if (m_shell.Show_Message(QStringLiteral("Attention.png"), question + QStringLiteral("\n\nOnaylıyor musunuz?"), 3) != 1) {
        accept();
        return;
    }
    TableOperations::Outcome outcome = TableOperations::Outcome::Done;
    try {
        Database& db = m_shell.context().db();
        // The customer of the chosen table for today is looked up before the move starts and is
        // handed to it; a merge takes no such argument.
        if (m_mode == Move)
            outcome = TableOperations::Move_Table_Bill(
                db, m_source, code, {}, ModuleTavlo::Get_Table_Customer(m_shell.context(), code, QDate::currentDate()));
        else
            outcome = TableOperations::Merge_Table_Bills(db, m_source, code);
    } catch (const DbError& e) {
        ModuleTavlo::Write_Log(m_shell.context(), QStringLiteral("FormTableOperations.Table_Chosen()"), 0, e.message());
        m_shell.Show_Message(QStringLiteral("Poor.Png"), QStringLiteral("İşlem yapılamadı: ") + e.message(), 4);
    }
    if (outcome == TableOperations::Outcome::Done) {
        accept();
        return;
    }
    QString fate;
    if (outcome == TableOperations::Outcome::Source_Gone || outcome == TableOperations::Outcome::Chosen_Gone) {
        const bool source = outcome == TableOperations::Outcome::Source_Gone;
        // The source's order was remembered when the dialog was set up, and the chosen table's
        // comes from the picker's entries as the user saw them. This has to happen before
        // Click_Lounge reads the tables again. A table not in the list leaves 0.
        qint32 order = source ? m_sourceOrder : 0;
        for (const TableOperations::Picker_Entry& t : m_picker->tables())
            if (!source && t.Code == code)
                order = t.Active_Order;
        fate = Gone_Sentence(order, source ? m_source : code);
    }
    m_shell.Show_Message(QStringLiteral("Poor.Png"), Refusal_Text(outcome, description, fate), 4);
    // Nothing is left to do for a source whose bill went elsewhere: the floor shows where.
    if (outcome == TableOperations::Outcome::Source_Gone) {
        accept();
        return;
    }
    // Another terminal changed the tables since they were shown: they are read again.
    try {
        // Uses the lounge of the clicked table, not the source's, so the user stays where they
        // were choosing.
        m_picker->Click_Lounge(code.left(3), m_source, m_mode == Move ? 1 : 2);
    } catch (const DbError& e) {
        m_shell.Show_Message(QStringLiteral("Poor.Png"), QStringLiteral("Masalar okunamadı: ") + e.message(), 4);
    }
}

// Returns what became of an order, or an empty text if there is no order id, the order is still
// open or the read fails. Refusal_Text then falls back to its general sentence, so a failure here
// does not hide the refusal itself.
QString FormTableOperations::Gone_Sentence(qint32 order, const QString& table) const
{
    if (order <= 0)
        return {};
    try {
        const BillFate::Fate fate = BillFate::Read(m_shell.context().db(), order, table);
        return fate.Open ? QString() : fate.Sentence;
    } catch (const DbError&) {
        return {};
    }
}

// Prefers the precise fate and otherwise names the possible causes. Target_Taken has no fate,
// because there the chosen table gained a bill instead of losing one.
QString FormTableOperations::Refusal_Text(TableOperations::Outcome outcome, const QString& chosen,
                                          const QString& fate) const
{
    using TableOperations::Outcome;
    const QString source = u'<' + m_sourceDescription + u'>';
    const QString target = u'<' + chosen + u'>';
    switch (outcome) {
    case Outcome::Source_Gone:
        if (!fate.isEmpty())
            return source + QStringLiteral(" masası: ") + fate + QStringLiteral(" İşlem yapılmadı.");
        return source + QStringLiteral(" masasının adisyonu başka bir terminalde kapatıldı, taşındı ya da birleştirildi. "
                                       "İşlem yapılmadı.");
    case Outcome::Target_Taken:
        return target + QStringLiteral(" masasına başka bir terminalden adisyon açıldı ya da taşındı. Hesap "
                                       "taşınmadı; boş bir masa seçin.");
    case Outcome::Chosen_Gone:
        if (!fate.isEmpty())
            return target + QStringLiteral(" masası: ") + fate
                   + QStringLiteral(" Birleştirme yapılmadı; açık bir adisyon seçin.");
        return target + QStringLiteral(" masasının adisyonu başka bir terminalde kapatıldı, taşındı ya da birleştirildi. "
                                       "Birleştirme yapılmadı; açık bir adisyon seçin.");
    // Done does not get here from Table_Chosen, which returns earlier; it is listed with
    // Not_Possible so that the switch names each outcome, and both reach the general sentence
    // below.
    case Outcome::Not_Possible:
    case Outcome::Done:
        break;
    }
    return target + QStringLiteral(" masası için işlem yapılamadı.");
}
