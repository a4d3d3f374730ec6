/*
 * Edits the regions that customers are grouped in: a tree on the left selects one, and a panel on
 * the right shows its fields. The node in m_current is what adding, saving and deleting work on,
 * and its code, kept as the node's user data, is the key handed to the logic that reads and writes
 * the records. The panel is locked until a region is edited or added, and saving or cancelling
 * locks it again. Init_Controls() belongs before Load_Region_List(), because it clears the fields
 * that the latter fills with the first region.
 */
#include "UCRegionDefinations.h"

#include "CustomerCardLogic.h"
#include "DbError.h"
#include "PravikContext.h"
#include "Regional.h"
#include "Texts.h"
#include "UCListSelector.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <array>

namespace {

using Texts::kCrLf;

// Entries are value|caption pairs separated by tabs. The value counts from 0 and the caption from
// 1: the first entry is "0|1. Kademe", the last "5|6. Kademe".
QString priceRanks()
{
    QStringList entries;
    for (int k = 0; k < 6; ++k)
        entries << QStringLiteral("%1|%2. Kademe").arg(k).arg(k + 1);
    return entries.join(QLatin1Char('\t'));
}

} // namespace

UCRegionDefinations::UCRegionDefinations(PravikContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_logic(ctx.db(), ctx.Decoded.MassDispatch_Mode)
{
    // The page's messages and questions all go through this function. It returns the button
    // pressed, which deleteRegion() compares with Yes.
    Ask = [this](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, QStringLiteral("Ordolin"), text, buttons, this);
        return box.exec();
    };
    m_listPanel = new QFrame(this);
    m_detailPanel = new QFrame(this);
    for (QFrame* f : {m_listPanel, m_detailPanel}) {
        f->setObjectName(QStringLiteral("panel"));
        f->setStyleSheet(QStringLiteral("QFrame#panel { border: 1px solid #C0C0C0; }"));
    }
    m_tree = new QTreeWidget(m_listPanel);
    m_tree->header()->hide();
    m_tree->setFrameShape(QFrame::NoFrame);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { nodeClicked(item); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item == m_root)
            m_tree->expandItem(item); // the root stays open
    });

    const char* const buttons[5] = {"Yeni Bölge", "Düzenle", "Sil", "Kaydet", "Vazgeç"};
    // The index is the button's identity in the rest of the code: 0 to 2 add, edit and delete, 3
    // saves, 4 cancels. The first three sit on the list panel and the others on the page itself,
    // so arrange() places the two groups in different coordinates.
    for (int i = 0; i < 5; ++i)
        m_buttons[size_t(i)] = new QPushButton(QString::fromUtf8(buttons[i]), i < 3 ? static_cast<QWidget*>(m_listPanel) : this);
    connect(m_buttons[0], &QPushButton::clicked, this, &UCRegionDefinations::addRegion);
    connect(m_buttons[1], &QPushButton::clicked, this, [this] {
        lockPanel(false);
        m_fields[0]->setFocus();
        disableTreeButtons();
    });
    connect(m_buttons[2], &QPushButton::clicked, this, &UCRegionDefinations::deleteRegion);
    connect(m_buttons[3], &QPushButton::clicked, this, &UCRegionDefinations::save);
    connect(m_buttons[4], &QPushButton::clicked, this, [this] {
        // The panel keeps what was typed; a region just added stays.
        lockPanel(true);
        disableTreeButtons();
    });

    // Labels and fields are numbered separately. Fields 0 to 2 go with labels 0 to 2, but field 3
    // is the hidden identifier, while label 3 is the caption of the owner selector, left empty
    // here and set in arrange().
    const char* const labels[6] = {"Bölge kodu :", "Bölge tanımı :", "Sipariş alt limiti :", "", "Bölge fiyat kademesi",
                                   "Varsayılan Ürün * :"};
    for (int i = 0; i < 6; ++i)
        m_labels[size_t(i)] = new QLabel(QString::fromUtf8(labels[i]), m_detailPanel);
    for (int i = 0; i < 4; ++i) {
        m_fields[size_t(i)] = new QLineEdit(m_detailPanel);
        m_fields[size_t(i)]->installEventFilter(this);
    }
    m_fields[2]->setAlignment(Qt::AlignRight);
    m_fields[3]->hide(); // the live identifier is kept but not shown
    // Rewrites the amount in the Turkish format once the field is left. Text that cannot be read
    // as an amount stays as typed.
    connect(m_fields[2], &QLineEdit::editingFinished, this, [this] {
        if (const auto amount = CustomerCardLogic::Parse_Amount(m_fields[2]->text(), Regional::Turkish()))
            m_fields[2]->setText(CustomerCardLogic::Format_Amount(*amount, Regional::Turkish()));
    });
    // Never visible, yet showRegion() fills it and Update_Region() reads it back, so saving a
    // region keeps its flag.
    m_prefered = new QCheckBox(m_detailPanel);
    m_prefered->hide();
    auto* note = new QLabel(QStringLiteral("* (Bu gruptaki bir müşteriye sipariş oluşturulduğunda yukarıdaki ürün otomatik "
                                           "olarak siparişe eklensin.)"),
                            m_detailPanel);
    note->setWordWrap(true);
    // arrange() finds the label by this name, as no member points to it.
    note->setObjectName(QStringLiteral("note"));

    m_owner = new UCListSelector(m_detailPanel);
    m_priceRank = new UCListSelector(m_detailPanel);
    m_defaultItem = new UCListSelector(m_detailPanel);
    // Creation: the tree buttons wait for a node click.
    disableTreeButtons();
    m_priceRank->setSource(priceRanks());
    m_priceRank->setValue(QStringLiteral("0"));
    // Without an item list a single "0000" entry takes its place, so the value set next has an
    // entry to match.
    m_defaultItem->setSource(ctx.All_Items_List_Source.isEmpty() ? QStringLiteral("0000|Yok / Seçilmedi")
                                                                  : ctx.All_Items_List_Source);
    m_defaultItem->setValue(QStringLiteral("0000"));
}

// The owner is a dispatch group or a courier, depending on the logic's mode. The group list gets a
// "000" entry put in front, whose trailing tab separates it from the first group; the courier list
// is used as it stands, and only an empty one is replaced by a single "000" entry.
QString UCRegionDefinations::ownerSource() const
{
    return m_logic.Dispatch_Groups() ? QStringLiteral("000|Yok \t") + m_ctx.MDGroups.MDGroups_List_Source
                                     : (m_ctx.Caches.Porter_List_Source.isEmpty() ? QStringLiteral("000|Yok / Belirtilmiyor")
                                                                                   : m_ctx.Caches.Porter_List_Source);
}

// Unlike Init_Controls(), passes only the new list and sets no value.
void UCRegionDefinations::Refresh_Couriers()
{
    m_owner->Refresh_Source(ownerSource());
}

void UCRegionDefinations::Init_Controls()
{
    m_owner->setSource(ownerSource());
    m_owner->setValue(QStringLiteral("000"));
    // The selectors open downwards over what lies below them. The last one raised is on top, so
    // they are raised from the lowest to the highest: the opened owner list then covers the two
    // others.
    m_defaultItem->raise();
    m_priceRank->raise();
    m_owner->raise();
    const bool console = m_ctx.Is_Console_Mode;
    // In console mode the rank is only hidden. Its value is still loaded and written back, so
    // saving does not lose it.
    m_priceRank->setVisible(!console);
    m_labels[4]->setVisible(!console);
    arrange();
    for (QLineEdit* f : m_fields)
        f->clear();
    lockPanel(true);
}

void UCRegionDefinations::Load_Region_List()
{
    m_tree->clear();
    // Clearing the tree has deleted the node this pointed to.
    m_current = nullptr;
    const std::vector<RegionDefinationsLogic::Node> nodes = m_logic.Load_Region_List();
    std::vector<QTreeWidgetItem*> items;
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const RegionDefinationsLogic::Node& n : nodes) {
        // A parent is given as a position in the same list, so it must come before its children,
        // and items has to grow by one for each node. With parents -1, 0, 0, 1 the fourth node
        // hangs under the second.
        auto* item = n.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(items[size_t(n.parent)]);
        item->setText(0, n.text);
        item->setData(0, Qt::UserRole, n.code);
        item->setIcon(0, icon);
        items.push_back(item);
    }
    // The first node is taken as the root. Its first child is selected and shown, but selecting it
    // in code is no click, so the edit and delete buttons stay off until the user clicks a node.
    // Without children, m_current stays null.
    m_root = items.empty() ? nullptr : items[0];
    if (m_root) {
        m_root->setExpanded(true);
        if (m_root->childCount() > 0) {
            m_current = m_root->child(0);
            m_tree->setCurrentItem(m_current);
            showRegion(m_current->data(0, Qt::UserRole).toString());
        }
    }
}

void UCRegionDefinations::showRegion(const QString& code)
{
    const auto f = m_logic.Show_Region(code);
    // A region that is not found leaves the fields as they were.
    if (!f)
        return;
    m_fields[0]->setText(f->User_Code);
    m_fields[1]->setText(f->Description);
    m_fields[2]->setText(f->Minimal_Order);
    m_fields[3]->setText(f->LiveID);
    m_owner->setValue(f->Owner);
    m_priceRank->setValue(f->Price_Range);
    m_defaultItem->setValue(f->Default_Item);
    m_prefered->setChecked(f->Prefered);
}

// The counterpart of showRegion(): the whole set is written, hidden values included, so a field
// added to one must be added to the other, or saving would overwrite it with a default.
void UCRegionDefinations::Update_Region(const QString& code)
{
    RegionDefinationsLogic::Fields f;
    f.User_Code = m_fields[0]->text();
    f.Description = m_fields[1]->text();
    f.Minimal_Order = m_fields[2]->text();
    f.LiveID = m_fields[3]->text();
    f.Owner = m_owner->Value();
    f.Price_Range = m_priceRank->Value();
    f.Default_Item = m_defaultItem->Value();
    f.Prefered = m_prefered->isChecked();
    m_logic.Update_Region(code, f);
}

void UCRegionDefinations::nodeClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_buttons[0]->setEnabled(true);
    m_current = item;
    const QString code = item->data(0, Qt::UserRole).toString().trimmed();
    // A node without a code can take new regions below it but has no record to show, so this click
    // enables only the add button and leaves the fields alone.
    if (code.isEmpty())
        return;
    m_buttons[1]->setEnabled(true);
    m_buttons[2]->setEnabled(true);
    try {
        showRegion(code);
    } catch (const DbError& e) {
        reportError(e.message());
    }
}

void UCRegionDefinations::addRegion()
{
    disableTreeButtons();
    if (!m_current)
        return;
    try {
        // The logic creates the record at once and returns its code, not when the user saves. An
        // empty result means there is no room for another region under this one.
        const auto added = m_logic.Add_Region(m_current->data(0, Qt::UserRole).toString().trimmed());
        if (!added) {
            Ask(QMessageBox::Critical, QStringLiteral("Bu bölgenin altına daha fazla bölge eklenemez."), QMessageBox::Ok);
            return;
        }
        m_current->setExpanded(true);
        auto* node = new QTreeWidgetItem(m_current);
        node->setText(0, QStringLiteral("Yeni Bölge"));
        node->setData(0, Qt::UserRole, added->Code);
        node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        // The new node becomes the current one, so save() writes to the new region and not to its
        // parent.
        m_current = node;
        m_tree->setCurrentItem(node);
        showRegion(added->Code);
        lockPanel(false);
        m_fields[0]->setFocus();
    } catch (const DbError& e) {
        reportError(e.message());
    }
}

void UCRegionDefinations::deleteRegion()
{
    disableTreeButtons();
    if (!m_current)
        return;
    const QString code = m_current->data(0, Qt::UserRole).toString().trimmed();
    if (code.isEmpty())
        return;
    try {
        // An empty refusal means yes. The check comes before the question, so the user is not
        // asked to confirm something that cannot be done; Delete_Region() may still refuse, and
        // its text is shown in the same box.
        QString refusal = m_logic.Delete_Refusal(code);
        if (refusal.isEmpty()) {
            if (Ask(QMessageBox::Question,
                    QLatin1Char('"') + m_current->text(0) + QLatin1Char('"') + kCrLf
                        + QStringLiteral("Bölge kaydı silinecektir. Onaylıyor musunuz"),
                    QMessageBox::Yes | QMessageBox::No)
                != QMessageBox::Yes)
                return;
            refusal = m_logic.Delete_Region(code);
            if (refusal.isEmpty()) {
                // The reload destroys the nodes and picks a new current one, so the old node must
                // not be used after this.
                Load_Region_List();
                emit ParametersChanged();
                return;
            }
        }
        Ask(QMessageBox::Critical, refusal, QMessageBox::Ok);
    } catch (const DbError& e) {
        // A test that could not run refuses: nothing is deleted on a guess.
        reportError(e.message());
    }
}

void UCRegionDefinations::save()
{
    try {
        if (!m_current) {
            Load_Region_List();
        } else {
            const QString code = m_current->data(0, Qt::UserRole).toString().trimmed();
            Update_Region(code);
            // The region is read back after writing, so the node's text comes from the stored
            // values rather than from the fields.
            if (const auto f = m_logic.Show_Region(code))
                m_current->setText(0, ModuleDBTreeSelector::Node_Text(f->User_Code, f->Description));
        }
        emit ParametersChanged();
    } catch (const DbError& e) {
        reportError(e.message());
    }
    // Reached after a database error too: the panel locks, and what was typed remains in the
    // fields.
    lockPanel(true);
    disableTreeButtons();
}

void UCRegionDefinations::lockPanel(bool locked)
{
    for (QLineEdit* f : m_fields) {
        f->setEnabled(!locked);
        f->setStyleSheet(locked ? QStringLiteral("background: #FAFAFA;") : QStringLiteral("background: white;"));
    }
    // The save button belongs in this list for a second reason: panelLocked() reads the state of
    // the panel from it.
    for (QWidget* w : std::initializer_list<QWidget*>{m_owner, m_priceRank, m_defaultItem, m_prefered, m_buttons[3], m_buttons[4]})
        w->setEnabled(!locked);
}

bool UCRegionDefinations::panelLocked() const
{
    return !m_buttons[3]->isEnabled();
}

// Only nodeClicked() enables these buttons again, so each use of one calls for a new click in the
// tree.
void UCRegionDefinations::disableTreeButtons()
{
    for (int i = 0; i < 3; ++i)
        m_buttons[size_t(i)]->setEnabled(false);
}

void UCRegionDefinations::reportError(const QString& text)
{
    Ask(QMessageBox::Critical, text, QMessageBox::Ok);
}

bool UCRegionDefinations::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    return QWidget::eventFilter(watched, event);
}

void UCRegionDefinations::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void UCRegionDefinations::arrange()
{
    const int detailW = 420;
    const int barH = 30;
    // The detail panel has a fixed width and the list takes the rest, but at least 100: a page
    // 1000 wide gives the list 576 and starts the details at 580.
    const int listW = std::max(100, width() - detailW - 4);
    m_listPanel->setGeometry(0, 0, listW, height());
    m_detailPanel->setGeometry(listW + 4, 0, detailW, std::max(0, height() - barH - 4));
    m_tree->setGeometry(8, 42, std::max(0, listW - 10), std::max(0, height() - 43));
    // Left edges 271, 161 and 66 from the list panel's right edge, 6 apart. A caption wider than
    // its room widens its button leftwards; a narrow list takes the room from what the captions
    // leave spare, so that each caption stays whole while it can.
    const int rooms[3] = {271 - 161 - 6, 161 - 66 - 6, 66 - 6};
    std::array<int, 3> widths{}, needs{};
    int total = 0, spare = 0;
    for (int i = 0; i < 3; ++i) {
        const QPushButton* b = m_buttons[size_t(i)];
        needs[size_t(i)] = b->fontMetrics().horizontalAdvance(b->text())
                           + 2 * (b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) + 2);
        // Each button gets its planned room of 104, 89 or 60 pixels, or more if its caption needs
        // it. Spare is what could be taken back without cutting a caption.
        widths[size_t(i)] = std::max(rooms[i], needs[size_t(i)]);
        total += widths[size_t(i)];
        spare += widths[size_t(i)] - needs[size_t(i)];
    }
    // Sets aside 6 pixels at the right, 2 at the left and two gaps of 6.
    const int available = std::max(3, listW - 2 - 6 - 2 * 6);
    if (total > available) {
        const int excess = total - available;
        for (int i = 0; i < 3; ++i) {
            int& w = widths[size_t(i)];
            // While the spare room covers the excess, each button gives up a part in proportion to
            // its own spare: needs of 74, 59 and 30 leave 30 spare each, so an excess of 30 takes
            // 10 from each. Beyond that, the available width is shared by need: needs of 100, 60
            // and 40 with 100 available give 50, 30 and 20.
            w = excess <= spare ? w - excess * (w - needs[size_t(i)]) / std::max(1, spare)
                                : std::max(1, needs[size_t(i)] * available / std::max(1, total - spare));
        }
    }
    // Placed from right to left, so a wider button pushes those before it to the left and the
    // right edge stays fixed.
    int right = listW - 6;
    for (int i = 2; i >= 0; --i) {
        m_buttons[size_t(i)]->setGeometry(right - widths[size_t(i)], 1, widths[size_t(i)], 30);
        right -= widths[size_t(i)] + 6;
    }
    const int barTop = m_detailPanel->height() + 4;
    m_buttons[4]->setGeometry(listW + 4 + detailW - 90, barTop, 90, barH - 4);
    m_buttons[3]->setGeometry(listW + 4 + detailW - 186, barTop, 90, barH - 4);
    m_labels[0]->setGeometry(10, 10, 120, 16);
    m_fields[0]->setGeometry(10, 28, 120, 22);
    m_labels[1]->setGeometry(140, 10, 260, 16);
    m_fields[1]->setGeometry(140, 28, 260, 22);
    m_labels[3]->setText(m_logic.Dispatch_Groups() ? QStringLiteral("Toplu Sevk, Sevkiyat Grubu :")
                                                   : QStringLiteral("Anlık Teslimat Bölge Sorumlusu / Dağıtıcı :"));
    m_labels[3]->setGeometry(10, 60, 390, 16);
    m_owner->setGeometry(10, 78, 390, 24);
    m_labels[4]->setGeometry(10, 112, 250, 16);
    m_priceRank->setGeometry(10, 130, 250, 24);
    m_labels[2]->setGeometry(270, 112, 130, 16);
    m_fields[2]->setGeometry(270, 130, 130, 22);
    m_labels[5]->setGeometry(10, 164, 390, 16);
    m_defaultItem->setGeometry(10, 182, 390, 24);
    if (auto* note = m_detailPanel->findChild<QLabel*>(QStringLiteral("note")))
        note->setGeometry(10, 210, 390, 34);
    const int bottom = m_detailPanel->height();
    // Limits an opened selector to the panel: what remains below its top edge, less a margin, but
    // at least 40. On a page 400 high the panel is 366 high, which gives 228, 206 and 154.
    m_owner->setOpenedHeight(std::max(40, bottom - 60 - 78));
    m_priceRank->setOpenedHeight(std::max(40, bottom - 30 - 130));
    m_defaultItem->setOpenedHeight(std::max(40, bottom - 30 - 182));
}
