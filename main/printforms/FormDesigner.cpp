/*
 * The window in which print templates are drawn up, with a field list, a property panel and a page
 * between rulers. The design itself lives in m_logic: ticks in the list, mouse moves in
 * millimetres from the page and edits in the panel are passed to it, and the page is then
 * repainted. Because filling the controls fires the same signals as the user does, m_filling is
 * set while the window writes to them. Dialogs, messages and printers go through m_services when a
 * function is set there, and through the Qt or system ones otherwise.
 */
#include "FormDesigner.h"

#include "DbError.h"
#include "DesignPage.h"
#include "DesignRuler.h"
#include "PrintPainter.h"
#include "PrintRouting.h"
#include "Template_File.h"
#include "UCListSelector.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using PrintForms::DesignerLogic;

namespace {

const QString kTitle = QStringLiteral("Ordolin");
const QString kOverwriteQuestion = QStringLiteral("Dizinde aynı isimli bir dosya zaten mevcut\nÜzerine yazılsın mı?");
// 8 MiB, or 8388608 bytes. Used both to turn a file away before reading it and as the limit handed
// to the picture loader.
constexpr qint64 kMaxPictureFile = qint64(8) << 20;

// Ordered by template type: type 1 is at index 0 and type 7 at index 6. The texts are UTF-8 and
// need fromUtf8().
const char* const kNewCaptions[7] = {
    "Yeni fatura tasarımı",         "Yeni irsaliye tasarımı",        "Yeni tahsilat makbuzu tasarımı",
    "Yeni sipariş fişi tasarımı",   "Yeni hesap pusulası tasarımı", "Yeni iş emri formu tasarımı",
    "Yeni ürün etiketi tasarımı",
};

QString changedQuestion(const char* first)
{
    return QString::fromUtf8(first) + QStringLiteral("\nDeğişiklikleri kaydetmek istiyor musunuz?");
}

// In `source` a tab parts the entries, and each entry is "value|shown text". Value() hands back
// the part before the bar, which is why the callers can turn it into a number.
UCListSelector* makeSelector(QWidget* parent, const QString& source, const QString& preset)
{
    auto* s = new UCListSelector(parent);
    s->setOpenedHeight(120);
    s->setSource(source);
    s->setValue(preset);
    s->setEnabled(true);
    return s;
}

} // namespace

// The menu, list, panels and page must exist before showDesign(), which writes to all but the
// panels. The window opens on the help panel, as no field is chosen yet.
FormDesigner::FormDesigner(Database* db, Services services, QWidget* parent)
    : QMainWindow(parent), m_db(db), m_services(std::move(services))
{
    setWindowTitle(m_logic.Window_Caption());

    buildMenu();

    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    outer->addWidget(buildColumn(central));
    outer->addWidget(buildPageFrame(central), 1);
    setCentralWidget(central);
    resize(1000, 760);

    connect(m_list, &QListWidget::itemChanged, this, &FormDesigner::itemChanged);
    connect(m_page, &DesignPage::Pressed, this, &FormDesigner::pressed);
    connect(m_page, &DesignPage::Moved, this, &FormDesigner::moved);
    connect(m_page, &DesignPage::Released, this, &FormDesigner::released);

    showDesign();
    m_text->clear();
    showPanel(2);
}

void FormDesigner::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("Dosya"));
    QMenu* fresh = file->addMenu(QStringLiteral("Yeni Tasarım"));
    for (int type = 1; type <= 7; ++type) {
        m_new[size_t(type - 1)] = fresh->addAction(QString::fromUtf8(kNewCaptions[type - 1]));
        // The type is captured by value, as the loop variable is gone by the time the action is
        // triggered.
        connect(m_new[size_t(type - 1)], &QAction::triggered, this, [this, type] { New_Design(type); });
    }
    file->addSeparator();
    m_open = file->addAction(QStringLiteral("Aç"), this, &FormDesigner::Open_Template);
    m_save = file->addAction(QStringLiteral("Kaydet"), this, [this] { Save_Template(); });
    file->addSeparator();
    m_print = file->addAction(QStringLiteral("Şablon görünümü yazdır"), this, &FormDesigner::Print_Design);
    file->addSeparator();
    m_default = file->addAction(QStringLiteral("Varsayılan olarak belirle"), this, &FormDesigner::Make_Default);
    file->addSeparator();
    m_close = file->addAction(QStringLiteral("Kapat"), this, &FormDesigner::Close_Designer);
}

// The three panels share one fixed area under the list; showPanel() decides which of them is seen.
QWidget* FormDesigner::buildColumn(QWidget* central)
{
    auto* column = new QWidget(central);
    column->setFixedWidth(240);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(column);
    columnLayout->addWidget(m_list, 1);
    auto* panelArea = new QWidget(column);
    panelArea->setFixedHeight(250);
    auto* panelStack = new QVBoxLayout(panelArea);
    panelStack->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(panelArea);

    buildTextPanel(panelArea);
    buildPicturePanel(panelArea);
    buildHelpPanel(panelArea);
    for (QWidget* p : m_panels)
        panelStack->addWidget(p);
    return column;
}

// Each control here writes one property of the field that showProperties() chose last. The
// handlers stay silent while the panel is being filled or is hidden.
void FormDesigner::buildTextPanel(QWidget* panelArea)
{
    // pDetail(0): texts and data fields.
    m_panels[0] = new QWidget(panelArea);
    auto* textLayout = new QGridLayout(m_panels[0]);
    textLayout->addWidget(new QLabel(QStringLiteral("Alan İçeriği"), m_panels[0]), 0, 0, 1, 2);
    m_text = new QLineEdit(m_panels[0]);
    textLayout->addWidget(m_text, 1, 0, 1, 2);
    QStringList fonts;
    // A family name serves as both the value and the shown text.
    for (const QString& family : QFontDatabase::families())
        fonts << family + u'|' + family;
    QStringList sizes;
    // Offers 7 to 17 points. One arg() call replaces both marks, so 8 gives "8|8 pt".
    for (int n = 7; n <= 17; ++n)
        sizes << QStringLiteral("%1|%1 pt").arg(n);
    m_selectors[0] = makeSelector(m_panels[0], fonts.join(u'\t'), QStringLiteral("Arial"));
    m_selectors[1] = makeSelector(m_panels[0], sizes.join(u'\t'), QStringLiteral("8"));
    m_selectors[2] = makeSelector(m_panels[0], QStringLiteral("0|Sola Yasla\t1|Ortala\t2|Sağa Yasla"), QStringLiteral("0"));
    const char* const selectorCaptions[3] = {"Font", "F.Boyu", "Yerleşim"};
    for (int i = 0; i < 3; ++i) {
        textLayout->addWidget(new QLabel(QString::fromUtf8(selectorCaptions[i]), m_panels[0]), 2 + i, 0);
        textLayout->addWidget(m_selectors[size_t(i)], 2 + i, 1);
    }
    const char* const checkCaptions[4] = {"Kalın", "İtalik", "Çerçeveli", "Kelime Kaydır"};
    for (int i = 0; i < 4; ++i) {
        m_checks[size_t(i)] = new QCheckBox(QString::fromUtf8(checkCaptions[i]), m_panels[0]);
        // Two boxes per row below the selectors: index 3 lands in row 6, column 1.
        textLayout->addWidget(m_checks[size_t(i)], 5 + i / 2, i % 2);
        // The index is the flag number given to Set_Flag. It must keep the order in which
        // showProperties() fills the boxes: bold, italic, border, wrap.
        connect(m_checks[size_t(i)], &QCheckBox::toggled, this, [this, i](bool on) {
            if (m_filling || !m_panels[0]->isVisible())
                return;
            m_logic.Set_Flag(i, on);
            redraw();
        });
    }
    // The edit is enabled for fixed texts only, so the caption of a data field is displayed but
    // not written back.
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_filling || !m_text->isEnabled() || !m_panels[0]->isVisible())
            return;
        if (m_logic.Set_Caption(text))
            redraw();
    });
    connect(m_selectors[0], &UCListSelector::ValueChanged, this, [this] {
        if (!m_filling && m_panels[0]->isVisible()) {
            m_logic.Set_Font_Name(m_selectors[0]->Value());
            redraw();
        }
    });
    connect(m_selectors[1], &UCListSelector::ValueChanged, this, [this] {
        if (!m_filling && m_panels[0]->isVisible()) {
            m_logic.Set_Font_Size(m_selectors[1]->Value().toInt());
            redraw();
        }
    });
    connect(m_selectors[2], &UCListSelector::ValueChanged, this, [this] {
        if (!m_filling && m_panels[0]->isVisible()) {
            m_logic.Set_Justify(m_selectors[2]->Value().toInt());
            redraw();
        }
    });
}

void FormDesigner::buildPicturePanel(QWidget* panelArea)
{
    // pDetail(1): pictures.
    m_panels[1] = new QWidget(panelArea);
    auto* pictureLayout = new QVBoxLayout(m_panels[1]);
    m_preview = new QLabel(m_panels[1]);
    m_preview->setAlignment(Qt::AlignCenter);
    // An explicit minimum replaces the one QLabel derives from its pixmap; otherwise a shown
    // picture would keep the label from shrinking.
    m_preview->setMinimumSize(1, 1);
    pictureLayout->addWidget(m_preview, 1);
    m_pictureLabel = new QLabel(QStringLiteral("Resim seçmek için bu alana çift tıklayın"), m_panels[1]);
    m_pictureLabel->setWordWrap(true);
    pictureLayout->addWidget(m_pictureLabel);
    // A double click may land on the picture, the hint or the space between, so all three are
    // watched by eventFilter().
    m_panels[1]->installEventFilter(this);
    m_preview->installEventFilter(this);
    m_pictureLabel->installEventFilter(this);
}

void FormDesigner::buildHelpPanel(QWidget* panelArea)
{
    // pDetail(2): help.
    m_panels[2] = new QWidget(panelArea);
    auto* helpLayout = new QVBoxLayout(m_panels[2]);
    m_help = new QLabel(m_panels[2]);
    m_help->setWordWrap(true);
    m_help->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_help->setText(QStringList{
        QStringLiteral("** Üstteki listeden, tasarıma eklemek/çıkarmak istediğiniz alanı kutucuğuna tıklayarak seçin "
                       "veya bırakın."),
        QStringLiteral("** Alan özelliklerini değiştirmek için, alanın üzerine tıklayın."),
        QStringLiteral("** Alanın pozisyonunu değiştirmek için tutun ve sürükleyin."),
        QStringLiteral("** Alanın boyutunu değiştirmek için boyutlandırma kutucuğundan tutun ve çekin.")}
                        .join(QStringLiteral("\n\n")));
    helpLayout->addWidget(m_help);
}

QWidget* FormDesigner::buildPageFrame(QWidget* central)
{
    // The page frame: rulers above and beside the page.
    auto* frame = new QWidget(central);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_hRuler = new DesignRuler(Qt::Horizontal, DesignPage::kWidthMm, frame);
    m_vRuler = new DesignRuler(Qt::Vertical, DesignPage::kHeightMm, frame);
    // Created without a parent; setWidget() below makes the scroll area its owner.
    m_page = new DesignPage(m_logic);
    m_scroll = new QScrollArea(frame);
    m_scroll->setWidget(m_page);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setFrameShape(QFrame::NoFrame);
    grid->addWidget(m_hRuler, 0, 1);
    grid->addWidget(m_vRuler, 1, 0);
    grid->addWidget(m_scroll, 1, 1);
    // The rulers lie outside the scroll area and do not move with the page, so each follows the
    // scroll bar of its direction.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, m_hRuler, &DesignRuler::setOffset);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_vRuler, &DesignRuler::setOffset);
    return frame;
}

FormDesigner::~FormDesigner() = default;

bool FormDesigner::ask(const QString& text)
{
    if (m_services.Ask)
        return m_services.Ask(text);
    // Closing the box without an answer counts as No.
    return QMessageBox::question(this, kTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void FormDesigner::inform(const QString& text)
{
    if (m_services.Inform)
        m_services.Inform(text);
    else
        QMessageBox::information(this, kTitle, text);
}

// The captions, the field list and the page of the logic's design.
void FormDesigner::showDesign()
{
    setWindowTitle(m_logic.Window_Caption());
    m_default->setText(m_logic.Default_Caption());
    m_default->setEnabled(m_logic.Default_Enabled());
    // Adding items and setting their check state emits itemChanged. Without this guard, building
    // the list would send ticks back into the design.
    m_filling = true;
    m_list->setEnabled(false);
    m_list->clear();
    const QStringList& items = m_logic.List_Items();
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QListWidgetItem(items[i], m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // List row i stands for field i of the design. itemChanged() relies on this when it passes
        // the row on as the field index.
        item->setCheckState(m_logic.Design().Fields[size_t(i)].Selected ? Qt::Checked : Qt::Unchecked);
    }
    m_list->setEnabled(true);
    m_filling = false;
    redraw();
}

void FormDesigner::redraw()
{
    // Only schedules a repaint, so several calls within one event cost a single drawing.
    m_page->update();
}

void FormDesigner::showPanel(int shown)
{
    // A number outside 0 to 2 hides every panel; pressed() passes -1 for this.
    for (int i = 0; i < 3; ++i)
        m_panels[size_t(i)]->setVisible(i == shown);
}

void FormDesigner::itemChanged(QListWidgetItem* item)
{
    if (m_filling || !m_list->isEnabled())
        return;
    m_logic.Tick(m_list->row(item), item->checkState() == Qt::Checked);
    redraw();
}

void FormDesigner::pressed(QPointF mm)
{
    // The panels stay hidden from press to release. This also silences the property handlers,
    // which check that their panel is visible.
    showPanel(-1);
    // The count is checked because the current item has to have a row in the list before that row
    // can be selected.
    if (m_logic.Press(mm) && m_logic.Current_Item() < m_list->count())
        m_list->setCurrentRow(m_logic.Current_Item());
    redraw();
}

void FormDesigner::moved(QPointF mm)
{
    if (m_logic.Move(mm))
        redraw();
}

void FormDesigner::released()
{
    // The result is the field whose properties are to be shown, or a negative number for none.
    // Help is put up first and stays in the negative case.
    const int field = m_logic.Release();
    redraw();
    showPanel(2);
    if (field >= 0)
        showProperties(field);
}

void FormDesigner::showProperties(int field)
{
    // Names the field to the logic: the later Set_ calls carry no index, and showPicturePreview()
    // asks for it through Property_Field().
    m_logic.Show_Properties(field);
    const PrintTemplate::Template_Field& f = m_logic.Design().Fields[size_t(field)];
    if (f.Code == PrintTemplate::kPicture) {
        showPanel(1);
        showPicturePreview();
        return;
    }
    // Each setter below may fire a change signal. Unguarded, they would write to the field while
    // the other controls still hold the values of the previous one.
    m_filling = true;
    m_text->setText(f.Caption);
    m_text->setEnabled(f.Code == PrintTemplate::kFixedText);
    m_selectors[0]->setValue(f.Font_Name);
    m_selectors[1]->setValue(QString::number(f.Font_Size));
    m_selectors[2]->setValue(QString::number(f.Justify));
    m_checks[0]->setChecked(f.Bold);
    m_checks[1]->setChecked(f.Italic);
    m_checks[2]->setChecked(f.Border);
    m_checks[3]->setChecked(f.Wrap);
    m_filling = false;
    showPanel(0);
}

// With no valid picture slot, or an empty one, the null pixmap clears what the label showed for an
// earlier field.
void FormDesigner::showPicturePreview()
{
    const int field = m_logic.Property_Field();
    const PrintTemplate::Template_Field& f = m_logic.Design().Fields[size_t(field)];
    QPixmap shown;
    if (f.Image_Index >= 0 && f.Image_Index < PrintTemplate::kPictureSlots) {
        if (const PrintTemplate::Picture& pic = m_logic.Design().Pictures[size_t(f.Image_Index)]) {
            // Leaves 8 pixels free in each direction, so a label of 200 x 150 gives 192 x 142. The
            // lower bound of 1 x 1 covers a label that has no real size yet.
            const QSize room = (m_preview->size() - QSize(8, 8)).expandedTo(QSize(1, 1));
            shown = QPixmap::fromImage(PrintForms::To_QImage(*pic).scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    m_preview->setPixmap(shown);
}

bool FormDesigner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == m_panels[1] || watched == m_preview || watched == m_pictureLabel)) {
        Choose_Picture();
        // Reports the event as handled, so that a double click on one of the labels does not go on
        // to the panel and open the dialog a second time.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void FormDesigner::changeEvent(QEvent* event)
{
    // Repaints when the window gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        redraw();
    QMainWindow::changeEvent(event);
}

// A picture is taken over only after its path, extension, size and content have passed in that
// order. Up to that point the field keeps the picture it has.
void FormDesigner::Choose_Picture()
{
    const QString path = m_services.Picture_File_Name
                             ? m_services.Picture_File_Name()
                             : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                            QStringLiteral("Resim Dosyaları (*.BMP *.JPG *.GIF "
                                                                           "*.bmp *.jpg *.gif)"));
    if (path.isEmpty()) {
        redraw();
        return;
    }
    // The extension goes into the template file: letters and digits only.
    const std::optional<QString> extension = DesignerLogic::Picture_Extension(path);
    if (!extension) {
        inform(QStringLiteral("Resim dosyasının uzantısı yalnızca harf ve rakamlardan oluşmalıdır."));
        redraw();
        return;
    }
    QFile file(path);
    DesignerLogic::Loaded_Picture loaded;
    // The size is tested before opening, so an oversized file is not read into memory. If a test
    // fails, `loaded` stays without a picture and the next step is skipped.
    if (file.size() <= kMaxPictureFile && file.open(QIODevice::ReadOnly))
        loaded = DesignerLogic::Load_Picture(file.readAll(), kMaxPictureFile);
    if (loaded.picture && m_logic.Set_Picture(loaded.picture, *extension, loaded.sizeMm))
        showPicturePreview();
    redraw();
}

// ---- The file commands ----

void FormDesigner::New_Design(int type)
{
    // Switched off while the old design is being left; showDesign() sets it again from the state
    // of the new one.
    m_default->setEnabled(false);
    if (m_logic.Changed() && ask(changedQuestion("Tasarım değişti")))
        Save_Template();
    m_logic.New_Design(type);
    showDesign();
}

bool FormDesigner::writeTo(const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed save
    // leaves the earlier template as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_logic.Bytes()) < 0 || !file.commit()) {
        inform(QStringLiteral("Şablon kaydedilemedi:\n%1").arg(fileName));
        return false;
    }
    // Reported only after the commit, so that a failed save does not count as saved. The default
    // command is refreshed because its state can depend on this.
    m_logic.Saved(fileName);
    m_default->setEnabled(m_logic.Default_Enabled());
    return true;
}

bool FormDesigner::Save_Template()
{
    // Declining to overwrite leads back to the file choice, while an empty name ends the loop with
    // false. Qt's own overwrite question is turned off below, or the user would be asked twice.
    for (;;) {
        const QString name = m_services.Save_File_Name
                                 ? m_services.Save_File_Name(m_logic.File_Name())
                                 : QFileDialog::getSaveFileName(this, QString(), m_logic.File_Name(),
                                                                QStringLiteral("Fatura Şablonu (*.PVF *.pvf)"), nullptr,
                                                                QFileDialog::DontConfirmOverwrite);
        if (name.isEmpty())
            return false;
        if (QFileInfo::exists(name) && !ask(kOverwriteQuestion))
            continue;
        return writeTo(name);
    }
}

bool FormDesigner::saveChanges()
{
    // The logic picks the step, knowing whether the file is still there: write at once, ask first,
    // or go through the dialog. Declining the overwrite also leads to the dialog, so another name
    // can be given.
    switch (m_logic.Quick_Save_Step(QFileInfo::exists(m_logic.File_Name()))) {
    case DesignerLogic::Quick_Save::Write: return writeTo(m_logic.File_Name());
    case DesignerLogic::Quick_Save::Ask_Overwrite:
        if (ask(kOverwriteQuestion))
            return writeTo(m_logic.File_Name());
        return Save_Template();
    case DesignerLogic::Quick_Save::Dialog: break;
    }
    return Save_Template();
}

void FormDesigner::Open_Template()
{
    if (m_logic.Changed() && ask(changedQuestion("Tasarım değişti")))
        saveChanges();
    // The design shown stays until a file is read whole: a cancelled or refused open keeps it.
    const QString name = m_services.Open_File_Name
                             ? m_services.Open_File_Name()
                             : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                            QStringLiteral("Form Şablonu (*.PVF *.pvf)"));
    if (name.isEmpty())
        return;
    QByteArray bytes;
    PrintTemplate::Read_Status status =
        PrintForms::Template_File_Bytes(name, PrintTemplate::Read_Limits().maxFileBytes, bytes);
    // Opened only when the bytes were read within the size limit. The status then holds the first
    // failure, whether from reading the file or from its content.
    if (status.ok())
        status = m_logic.Open(bytes, name);
    // Runs after a failure too, as the window then shows the design that the logic still holds.
    showDesign();
    if (!status.ok())
        inform(QStringLiteral("Şablon okunamadı (%1):\n%2").arg(status.text(), name));
}

void FormDesigner::Print_Design()
{
    m_logic.Clear_Grab();
    redraw();
    // Either the printer source or the printer may be null. That ends the command without a
    // message, just as leaving the printer dialog does.
    std::unique_ptr<PrintForms::Printer_Access> printers =
        m_services.Printers ? m_services.Printers() : std::make_unique<PrintForms::System_Printers>();
    std::unique_ptr<QPrinter> printer = printers ? printers->Current() : nullptr;
    if (!printer || !printers->Ask(*printer))
        return;
    // Puts the origin at the corner of the sheet instead of the printable area, so positions on
    // the page are measured from the paper's edge.
    printer->setFullPage(true);
    QPainter painter;
    bool ok = painter.begin(printer.get());
    if (ok) {
        PrintForms::Font_Measure measure;
        // Resolution is in dots per inch; dividing by 25.4 gives dots per millimetre, about 23.6
        // at 600 dpi.
        PrintForms::Paint_Design(painter, m_logic.Draw(measure), m_logic.Design(), printer->resolution() / 25.4);
        // Ending the painter finishes the job, so its result counts as much as that of begin().
        ok = painter.end();
    }
    if (!ok)
        inform(PrintForms::Print_Failed_Text(*printer));
}

void FormDesigner::Make_Default()
{
    if (!ask(QStringLiteral("Bu tasarım varsayılan (Programın döküm almakta kullanacağı) şablon olarak "
                            "belirlenecektir.\n\nOnaylıyor musunuz?")))
        return;
    if (!m_db) {
        inform(QStringLiteral("Veritabanı bağlantısı yok; varsayılan şablon belirlenemedi."));
        return;
    }
    // Database errors are caught here because this runs as a Qt slot, and an exception must not
    // travel out through the event loop.
    try {
        switch (DesignerLogic::Make_Default(*m_db, m_logic.Type(), m_logic.File_Name())) {
        // Success is not announced; each of the other results has its own message.
        case DesignerLogic::Default_Result::Written: break;
        case DesignerLogic::Default_Result::No_Setting:
            inform(QStringLiteral("Ürün etiketi şablonlarını varsayılan olarak alan bir ayar yok. Şablonun yolunu "
                                  "305 - 308 numaralı şablon ayarlarından birine girin."));
            break;
        case DesignerLogic::Default_Result::No_Row:
            inform(QStringLiteral("%1 numaralı şablon ayarı veritabanında yok; varsayılan şablon belirlenemedi.")
                       .arg(DesignerLogic::Default_Setting(m_logic.Type())));
            break;
        case DesignerLogic::Default_Result::Bad_Path:
            inform(QStringLiteral("Bu dosya yolu ayara yazılamaz (\";\" içeriyor ya da çok uzun):\n%1")
                       .arg(m_logic.File_Name()));
            break;
        }
    } catch (const DbError& e) {
        inform(QStringLiteral("Varsayılan şablon kaydedilemedi:\n%1").arg(e.message()));
    }
}

void FormDesigner::Close_Designer()
{
    // Uses saveChanges() instead of Save_Template(), so the file dialog appears only when the
    // quick save calls for it.
    if (m_logic.Changed() && ask(changedQuestion("Tasarın değişti")))
        saveChanges();
    close();
}
