/*
 * Builds a five-step wizard on a stacked widget, with a list at the left that marks the current
 * step. The constructor creates the pages in step order; after that, next() picks the following
 * index and showStep() brings the page, the list and the two buttons into line with it. There is
 * no way back, so the steps only move forward. The chosen style is read from the radio group when
 * finish() runs, and the dialog is accepted only once the logic object has taken it without a
 * database error.
 */
#include "FormFirstTimeSetup.h"

#include "DbError.h"
#include "FirstTimeSetupLogic.h"
#include "FormImport1.h"
#include "FormImport3.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The values serve both as page indexes in m_pages and as rows in m_steps, so the order of the
// addWidget calls and of m_stepNames must stay the same as here.
enum Step { Welcome, Style, Customers, Items, End };

// The page is created without a parent; the stacked widget it is added to takes ownership. The
// optional extra widget is likewise adopted by the page through the layout.
QWidget* textPage(const QString& title, const QStringList& lines, QWidget* extra = nullptr)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* heading = new QLabel(title, page);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    heading->setFont(f);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    for (const QString& line : lines) {
        auto* label = new QLabel(line, page);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    if (extra)
        layout->addWidget(extra);
    // Takes up the spare height, so the text stays at the top of the page instead of spreading
    // out.
    layout->addStretch();
    return page;
}

// The button has no parent until textPage() puts it into a layout. The object name lets it be
// found from outside with findChild.
QPushButton* importButton(const QString& text, const QString& name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    return b;
}

} // namespace

FormFirstTimeSetup::FormFirstTimeSetup(FirstTimeSetupLogic& logic, const QString& commandLine, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_showStyle(FirstTimeSetupLogic::Shows_Style_Page(commandLine))
{
    setWindowTitle(QStringLiteral("İlk Kurulum / Parametre Sihirbazı"));
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body);

    m_steps = new QListWidget(this);
    m_steps->setObjectName(QStringLiteral("steps"));
    // Kept apart from the list items because showStep() rebuilds each item's text from these plain
    // names; reading the text back from the item would pile up markers.
    m_stepNames = {QStringLiteral("Hoşgeldiniz"), QStringLiteral("Uygulama Türü Ayarları"),
                   QStringLiteral("Müşteri kayıtlarının oluşturulması"), QStringLiteral("Ürün kayıtlarının oluşturulması"),
                   QStringLiteral("Son !")};
    m_steps->addItems(m_stepNames);
    // The list only displays progress: without selection or focus the user cannot jump to a step
    // through it.
    m_steps->setSelectionMode(QAbstractItemView::NoSelection);
    m_steps->setFocusPolicy(Qt::NoFocus);
    m_steps->setFixedWidth(260);
    body->addWidget(m_steps);

    m_pages = new QStackedWidget(this);
    body->addWidget(m_pages, 1);
    m_pages->addWidget(textPage(QStringLiteral("Pravik Sipariş Takibi 'ne hoşgeldiniz."),
                                {QStringLiteral("Bu sihirbaz, \"Pravik Sipariş Takibi\" programını hemen kullanmaya "
                                                "başlayabilmeniz için gerekli ayarların yapılmasında size yardımcı olacaktır. "),
                                 QStringLiteral("Bu işlem sadece birkaç dakikanızı alacaktır. "),
                                 QStringLiteral("Lütfen ileri butonuna tıklayarak devam edin.")}));

    auto* styleBox = new QWidget;
    auto* styleLayout = new QVBoxLayout(styleBox);
    m_styles = new QButtonGroup(this);
    // The button ids 0 to 6 are the style numbers that chosenStyle() returns and finish() passes
    // on. value(i) gives an empty caption, not an out-of-range access, if there are fewer captions
    // than buttons.
    for (int i = 0; i < 7; ++i) {
        auto* b = new QRadioButton(m_logic.Style_Captions().value(i), styleBox);
        b->setObjectName(QStringLiteral("style%1").arg(i));
        m_styles->addButton(b, i);
        styleLayout->addWidget(b);
    }
    // The choice is made even when the style page is skipped, so finish() then passes this initial
    // style. An id outside 0 to 6 finds no button and leaves none checked.
    if (QAbstractButton* initial = m_styles->button(FirstTimeSetupLogic::Initial_Style(commandLine)))
        initial->setChecked(true);
    m_pages->addWidget(textPage(QStringLiteral("Uygulama türü ayarları"),
                                {QStringLiteral("Lütfen programı hangi amaçla kullanacağınızı (işletmenizin türünü) belirtin.")},
                                styleBox));
    QPushButton* customers = importButton(QStringLiteral("Müşteri kayıtlarını aktar..."), QStringLiteral("importCustomers"));
    connect(customers, &QPushButton::clicked, this, [this] {
        // The form lives on the stack and exec() blocks, so it is gone before the wizard reacts to
        // further clicks.
        FormImport1 form(m_logic.database(), this);
        form.exec();
    });
    QPushButton* items = importButton(QStringLiteral("Ürün kayıtlarını aktar..."), QStringLiteral("importItems"));
    connect(items, &QPushButton::clicked, this, [this] {
        FormImport3 form(m_logic.database(), m_logic.Units_Legend(), m_logic.Unit_Count(), this);
        form.exec();
    });
    m_pages->addWidget(textPage(QStringLiteral("Müşteri (kişi) kayıtlarının oluşturulması"),
                                {QStringLiteral("Müşteri kayıtlarınızı bir Excel çalışma sayfasından aktarabilirsiniz.")},
                                customers));
    m_pages->addWidget(textPage(QStringLiteral("Ürün (ve hizmet) kayıtlarının oluşturulması"),
                                {QStringLiteral("Ürün kayıtlarınızı bir Excel çalışma sayfasından aktarabilirsiniz.")},
                                items));
    m_pages->addWidget(textPage(QStringLiteral("Teşekkürler !"),
                                {QStringLiteral("Pravik Sipariş Takibi programının kullanımı için gerekli ayarlar tamamlandı. "
                                                "Programı kullanmaya başlayabilmek için \"SON\" butonuna tıklayın ve programı "
                                                "yeniden başlatın.")}));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_next = new QPushButton(QStringLiteral("İleri >"), this);
    m_next->setObjectName(QStringLiteral("next"));
    m_finish = new QPushButton(QStringLiteral("SON"), this);
    m_finish->setObjectName(QStringLiteral("finish"));
    // Stays disabled until showStep() reaches the customers step.
    m_finish->setEnabled(false);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    outer->addLayout(buttons);
    connect(m_next, &QPushButton::clicked, this, &FormFirstTimeSetup::next);
    connect(m_finish, &QPushButton::clicked, this, &FormFirstTimeSetup::finish);
    resize(760, 420);
    // Comes last because showStep() uses the pages, the list items and both buttons, which must
    // all exist by now.
    showStep(Welcome);
}

// Gives -1 when no radio button is checked, as QButtonGroup does.
int FormFirstTimeSetup::chosenStyle() const
{
    return m_styles->checkedId();
}

// Brings the page, the list and the buttons to the given step, which must be a valid Step value.
// Every row is rewritten each time, so the previous step loses its bold font and marker without
// being remembered.
void FormFirstTimeSetup::showStep(int step)
{
    m_pages->setCurrentIndex(step);
    for (int i = 0; i < m_steps->count(); ++i) {
        QListWidgetItem* item = m_steps->item(i);
        QFont f = item->font();
        f.setBold(i == step);
        item->setFont(f);
        // The marker stands beside the current step.
        item->setText((i == step ? QStringLiteral("▶ ") : QStringLiteral("    ")) + m_stepNames[i]);
        // The row is hidden rather than left out, so that the rows after it keep the same index as
        // their pages.
        item->setHidden(i == Style && !m_showStyle);
    }
    // From here on the wizard can be finished early, without the imports or the last page. Nothing
    // disables the button again.
    if (step >= Customers)
        m_finish->setEnabled(true);
    m_next->setEnabled(step != End);
}

// Moves one page on and jumps over the style page when it is not shown: from Welcome (0) the step
// becomes 1, and without the style page 2, the customers step.
void FormFirstTimeSetup::next()
{
    int step = m_pages->currentIndex() + 1;
    if (step == Style && !m_showStyle)
        ++step;
    // On the last page the sum is 5, past End (4), and nothing happens.
    if (step <= End)
        showStep(step);
}

void FormFirstTimeSetup::finish()
{
    try {
        m_logic.Finish(chosenStyle());
    } catch (const DbError& e) {
        // The dialog stays open after a failed write, with the choice intact, so the user can
        // press the button again.
        QMessageBox::critical(this, QStringLiteral("Ordolin"), e.message());
        return;
    }
    accept();
}
