/*
 * Shows the employee list beside one record's fields and switches between a locked state, in which
 * a row can be picked, and an edit state, in which the list is off. Clicking a row loads its
 * record; New or Edit unlocks the boxes, and Save gathers them into a Fields value, hands it to
 * the logic object and locks again. m_selected ties these steps together: it is the row being
 * edited, or null while a new employee is entered. lockDetail sets the general state of the
 * controls and applyUserRule then narrows it, so it has to run second.
 */
#include "UCEmployeeDefinations.h"

#include "DbError.h"
#include "DefinitionFrame.h"
#include "Texts.h"
#include "UCListSelector.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
using Texts::kTitle;
const QString kPanel = QStringLiteral("background: #FAFAFA;");
const QString kWhite = QStringLiteral("background: white;");
// Caption i labels m_rights[i] and with it Fields::rights[i], so the order matters as much as the
// text. The constructor reads kRightBoxes entries, and the array must hold at least that many.
const char* const kRightCaptions[] = {"Çağrılar", "Siparişler", "Rezervasyon", "Stok",      "Kasa",
                                      "Müşteriler", "Raporlar", "Toplu Sevkiyat", "Servisler", "Ayarlar ve Tercihler"};
} // namespace

UCEmployeeDefinations::UCEmployeeDefinations(Database& db, EmployeeDefsLogic::Phone_Format phone,
                                             const std::vector<ModulePreferences::Warehouse_Record>& warehouses,
                                             QWidget* parent)
    : QWidget(parent)
{
    // The default question box. deleteEmployee calls m_ask without testing it, so one has to be in
    // place from the start.
    m_ask = [this](const QString& text) {
        return QMessageBox::question(this, kTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    const DefinitionFrame frame = DefinitionFrame::Build(this, QStringLiteral("Çalışanlar"), QStringLiteral("Yeni Çalışan"));
    m_list = frame.list;
    m_new = frame.newButton;
    m_edit = frame.edit;
    m_delete = frame.remove;
    m_save = frame.save;
    m_cancel = frame.cancel;
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("No"), QStringLiteral("Tanım")});
    m_list->setRootIsDecorated(false);
    QWidget* detail = frame.detail;
    auto* grid = new QGridLayout(detail);
    int r = 0;
    // Adds one captioned line and moves r on. r is captured by reference, so the order of the
    // calls below is the order of the lines on the page.
    const auto box = [&](const QString& caption, int maxLength, bool password = false) {
        auto* edit = new QLineEdit(detail);
        edit->setMaxLength(maxLength);
        if (password)
            edit->setEchoMode(QLineEdit::Password);
        DefinitionFrame::Select_On_Entry(edit);
        grid->addWidget(new QLabel(caption, detail), r, 0);
        grid->addWidget(edit, r++, 1);
        return edit;
    };
    m_name = box(QStringLiteral("Tanım :"), 50);
    m_gsm = box(QStringLiteral("GSM numarası :"), 50);
    m_email = box(QStringLiteral("E-Posta Adresi  :"), 50);
    m_liveId = box(QStringLiteral("Zestro Hesabı :"), 50);
    m_password = box(QStringLiteral("Program Şifresi :"), 50, true);
    m_repeat = box(QStringLiteral("Şifre (Tekrar) :"), 50, true);
    m_livePwd = box(QStringLiteral("Sonexa Şifre :"), 50, true);
    m_cardId = box(QStringLiteral("Manyetik Kart Id  :"), 32);
    m_warehouse = new UCListSelector(detail);
    // The list is made of key|text entries separated by tabs. Sequence 7 becomes "007|" plus its
    // description, which is appended after arg() so that a percent sign in it cannot be taken for
    // a placeholder. Key 000 stands for no warehouse.
    QString source = QStringLiteral("000|Depo İlişkilendirmesi Yok");
    for (const ModulePreferences::Warehouse_Record& w : warehouses)
        source += QStringLiteral("\t%1|").arg(w.WRH_Sequence, 3, 10, QLatin1Char('0')) + w.WRH_Description;
    m_warehouse->setSource(source + QLatin1Char('\t'));
    m_warehouse->setOpenedHeight(150);
    m_warehouse->setValue(QStringLiteral("001"));
    grid->addWidget(new QLabel(QStringLiteral("Depo Bağlantısı :"), detail), r, 0);
    grid->addWidget(m_warehouse, r++, 1);
    m_isUser = new QCheckBox(QStringLiteral("Program Kullanıcısı"), detail);
    m_isPorter = new QCheckBox(QStringLiteral("Servis Görevlisi / Çalışan"), detail);
    m_canCollect = new QCheckBox(QStringLiteral("Tahsilata Yetkili"), detail);
    grid->addWidget(m_isUser, r++, 1);
    grid->addWidget(m_isPorter, r++, 1);
    grid->addWidget(m_canCollect, r++, 1);
    m_rightsPanel = new QWidget(detail);
    auto* rights = new QGridLayout(m_rightsPanel);
    rights->addWidget(new QLabel(QStringLiteral("Modül Yetkileri :"), m_rightsPanel), 0, 0, 1, 2);
    for (int i = 0; i < EmployeeDefsLogic::kRightBoxes; ++i) {
        m_rights[size_t(i)] = new QCheckBox(QString::fromUtf8(kRightCaptions[i]), m_rightsPanel);
        // Two boxes to a line below the heading: box 5 lands in grid row 3, column 1.
        rights->addWidget(m_rights[size_t(i)], 1 + i / 2, i % 2);
    }
    grid->addWidget(m_rightsPanel, r++, 0, 1, 2);
    grid->setRowStretch(r, 1);

    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { clickItem(item); });
    connect(m_new, &QPushButton::clicked, this, &UCEmployeeDefinations::newEmployee);
    connect(m_edit, &QPushButton::clicked, this, &UCEmployeeDefinations::editEmployee);
    connect(m_delete, &QPushButton::clicked, this, &UCEmployeeDefinations::deleteEmployee);
    connect(m_save, &QPushButton::clicked, this, &UCEmployeeDefinations::saveEmployee);
    connect(m_cancel, &QPushButton::clicked, this, &UCEmployeeDefinations::cancelEdit);
    // clicked is raised by the operator and not by setChecked, so loading a record does not run
    // the rule; newEmployee and editEmployee call it themselves.
    connect(m_isUser, &QCheckBox::clicked, this, &UCEmployeeDefinations::applyUserRule);
    connect(m_gsm, &QLineEdit::editingFinished, this, &UCEmployeeDefinations::gsmLeft);

    for (QLineEdit* e : {m_name, m_gsm, m_email, m_liveId, m_password, m_repeat, m_livePwd, m_cardId})
        e->clear();
    try {
        m_logic = std::make_unique<EmployeeDefsLogic>(db, std::move(phone));
    } catch (const DbError&) {
        // Without a readable database the page stays empty.
    }
    lockDetail(true);
    // setTell cannot have been called yet, so an error in this first load appears in a message
    // box.
    Load_Employee_List();
}

void UCEmployeeDefinations::Load_Employee_List()
{
    m_list->clear();
    // clear() has deleted the items, and the old pointer would dangle.
    m_selected = nullptr;
    if (m_logic) {
        try {
            for (const EmployeeDefsLogic::List_Row& e : m_logic->Load_Employee_List()) {
                // The shown number is the sequence plus one, so employee 0 appears as 1. The real
                // key travels in the item's user data, from which the other methods take it.
                auto* item = new QTreeWidgetItem(m_list, {QString::number(e.sequence + 1), e.name});
                item->setData(0, Qt::UserRole, e.sequence);
            }
        } catch (const DbError& e) {
            tell(e.message());
        }
    }
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

void UCEmployeeDefinations::clickItem(QTreeWidgetItem* item)
{
    // The list is off while editing, but this method is public and can also be called from
    // outside, hence the test of m_editing.
    if (!item || !m_logic || m_editing)
        return;
    m_selected = item;
    m_list->setCurrentItem(item);
    m_edit->setEnabled(true);
    m_delete->setEnabled(true);
    const int sequence = item->data(0, Qt::UserRole).toInt();
    std::optional<EmployeeDefsLogic::Fields> f;
    try {
        f = m_logic->Load(sequence);
    } catch (const DbError& e) {
        tell(e.message());
    }
    if (!f)
        return;
    m_name->setText(f->name);
    m_gsm->setText(f->gsm);
    m_email->setText(f->email);
    m_liveId->setText(f->liveId);
    m_livePwd->setText(f->livePassword);
    m_cardId->setText(f->cardId);
    // Stored program passwords are hashes: the boxes start empty, and empty keeps the password.
    m_password->clear();
    m_repeat->clear();
    m_password->setPlaceholderText(f->hasPassword ? QStringLiteral("(değişmedi)") : QString());
    m_repeat->setPlaceholderText(m_password->placeholderText());
    m_warehouse->setValue(QStringLiteral("%1").arg(f->warehouse, 3, 10, QLatin1Char('0')));
    m_isUser->setChecked(f->isUser);
    m_isPorter->setChecked(f->isPorter);
    m_canCollect->setChecked(f->canCollect);
    const auto open = EmployeeDefsLogic::Enabled_Boxes(m_logic->Administrator_Bound());
    for (int i = 0; i < EmployeeDefsLogic::kRightBoxes; ++i) {
        // A right whose box is not open is shown unticked even if the record has it. saveEmployee
        // reads the ticks, so it then passes that right as off.
        m_rights[size_t(i)]->setChecked(f->rights[size_t(i)] && open[size_t(i)]);
        m_rights[size_t(i)]->setEnabled(open[size_t(i)]);
    }
    // Employee 0 is the administrator, whom deleteEmployee refuses to remove; module rights are
    // not offered for that record.
    m_rightsPanel->setVisible(sequence != 0);
}

// Edit and Delete go off in both directions. After a save or a cancel a row has to be clicked
// again before it can be edited or deleted, and that click also reloads its stored fields.
void UCEmployeeDefinations::lockDetail(bool locked)
{
    m_editing = !locked;
    for (QLineEdit* e : {m_name, m_gsm, m_email, m_liveId, m_password, m_repeat, m_livePwd, m_cardId}) {
        e->setEnabled(!locked);
        e->setStyleSheet(locked ? kPanel : kWhite);
    }
    m_warehouse->setEnabled(!locked);
    for (QCheckBox* c : {m_isUser, m_isPorter, m_canCollect})
        c->setEnabled(!locked);
    // A box that is off stays off here even when unlocking; which rights may open is decided by
    // applyUserRule right after.
    for (QCheckBox* c : m_rights)
        c->setEnabled(!locked && c->isEnabled());
    m_save->setEnabled(!locked);
    m_cancel->setEnabled(!locked);
    // With the list off, m_selected cannot change under the open fields.
    m_list->setEnabled(locked);
    m_new->setEnabled(locked);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

// Only a program user has a password and rights. Unticking the user box disables these controls
// but keeps what was typed and ticked, so ticking it again brings the entries back; a right that
// is not open is cleared as well.
void UCEmployeeDefinations::applyUserRule()
{
    if (!m_editing)
        return;
    const bool user = m_isUser->isChecked();
    for (QLineEdit* e : {m_password, m_repeat}) {
        e->setEnabled(user);
        e->setStyleSheet(user ? kWhite : kPanel);
    }
    const auto open = m_logic ? EmployeeDefsLogic::Enabled_Boxes(m_logic->Administrator_Bound()) : EmployeeDefsLogic::Right_Boxes{};
    for (int i = 0; i < EmployeeDefsLogic::kRightBoxes; ++i) {
        m_rights[size_t(i)]->setEnabled(user && open[size_t(i)]);
        if (!open[size_t(i)])
            m_rights[size_t(i)]->setChecked(false);
    }
}

void UCEmployeeDefinations::newEmployee()
{
    // A null selection marks the record as new, and saveEmployee then passes -1 as its key.
    m_selected = nullptr;
    m_list->setCurrentItem(nullptr);
    for (QLineEdit* e : {m_name, m_gsm, m_email, m_liveId, m_password, m_repeat, m_livePwd, m_cardId}) {
        e->clear();
        // clickItem may have left the hint for an unchanged password in the two password boxes.
        e->setPlaceholderText(QString());
    }
    m_rightsPanel->setVisible(true);
    lockDetail(false);
    applyUserRule();
    m_name->setFocus();
}

void UCEmployeeDefinations::editEmployee()
{
    if (!m_selected)
        return;
    lockDetail(false);
    // Record 0 keeps its name and stays a user who may collect payments, so these controls are set
    // and then switched off. This has to follow lockDetail, which would switch them on again.
    if (m_selected->data(0, Qt::UserRole).toInt() == 0) {
        m_name->setEnabled(false);
        m_name->setStyleSheet(kPanel);
        m_isUser->setChecked(true);
        m_canCollect->setChecked(true);
        m_isUser->setEnabled(false);
        m_canCollect->setEnabled(false);
        m_gsm->setFocus();
    } else {
        m_name->setFocus();
    }
    // Runs last because it reads the user tick, which the branch for record 0 may just have set.
    applyUserRule();
}

void UCEmployeeDefinations::saveEmployee()
{
    if (!m_logic)
        return;
    EmployeeDefsLogic::Fields f;
    f.name = m_name->text();
    f.gsm = m_gsm->text();
    f.email = m_email->text();
    f.liveId = m_liveId->text();
    f.livePassword = m_livePwd->text();
    f.programPassword = m_password->text();
    f.cardId = m_cardId->text();
    f.warehouse = m_warehouse->Value().toInt();
    f.isUser = m_isUser->isChecked();
    f.isPorter = m_isPorter->isChecked();
    f.canCollect = m_canCollect->isChecked();
    for (int i = 0; i < EmployeeDefsLogic::kRightBoxes; ++i)
        f.rights[size_t(i)] = m_rights[size_t(i)]->isChecked();
    // Checked before anything is written; the boxes stay open with their entries so that they can
    // be corrected.
    if (!EmployeeDefsLogic::Passwords_Match(f, m_repeat->text())) {
        tell(QStringLiteral("Lütfen şifreleri kontrol edin.\nher iki şifre aynı olmalıdır."));
        return;
    }
    try {
        // A new record needs a fresh list to appear in it. An edited one keeps its item, whose
        // name is taken from the logic and not from the box.
        if (!m_selected) {
            m_logic->Save_Employee(-1, f);
            lockDetail(true);
            Load_Employee_List();
        } else {
            const int key = m_selected->data(0, Qt::UserRole).toInt();
            m_logic->Save_Employee(key, f);
            m_selected->setText(1, m_logic->Stored_Name(key));
            lockDetail(true);
        }
    } catch (const DbError& e) {
        // lockDetail(true) has not run when a save throws, so the entries stay open for another
        // try.
        tell(e.message());
        return;
    }
    m_password->clear();
    m_repeat->clear();
    emit ParametersChanged();
}

void UCEmployeeDefinations::cancelEdit()
{
    lockDetail(true);
}

void UCEmployeeDefinations::deleteEmployee()
{
    if (!m_selected || !m_logic)
        return;
    const int key = m_selected->data(0, Qt::UserRole).toInt();
    if (key == 0) {
        tell(QStringLiteral("'Administrator' en yetkili ve standard program kullanıcısıdır, silinemez"));
    } else {
        QString question = QLatin1Char('"') + m_selected->text(1) + QStringLiteral("\"\n");
        try {
            // Orders, regions and warehouses that name the employee keep the number: say so first.
            const EmployeeDefsLogic::References refs = m_logic->References_Of(key);
            if (refs.any())
                question += QStringLiteral("Bu çalışan %1 siparişte, %2 bölgede ve %3 depoda kayıtlıdır; bu kayıtlar silinen "
                                           "çalışanı göstermeye devam edecektir.\n")
                                .arg(refs.orders)
                                .arg(refs.regions)
                                .arg(refs.warehouses);
            question += QStringLiteral("Kullanıcı kaydı silinecektir. Onaylıyor musunuz");
            if (m_ask(question)) {
                m_logic->Delete_Employee(key);
                // Deletes the item that m_selected points to and sets the pointer to null, so the
                // key and the name had to be taken before.
                Load_Employee_List();
                emit ParametersChanged();
            }
        } catch (const DbError& e) {
            tell(e.message());
        }
    }
    // Reached after a deletion, a refusal and a "no" alike: the next action needs a new click on a
    // row.
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

void UCEmployeeDefinations::gsmLeft()
{
    if (!m_logic)
        return;
    bool valid = false;
    const QString formatted = m_logic->Format_Phone(m_gsm->text(), &valid);
    // A number that cannot be formatted stays as typed and turns red, which marks it without
    // stopping the save; a valid one is replaced by its formatted text in blue.
    if (valid)
        m_gsm->setText(formatted);
    m_gsm->setStyleSheet(QStringLiteral("background: white; color: ") + (valid ? QStringLiteral("#0000FF;") : QStringLiteral("#FF0000;")));
}

void UCEmployeeDefinations::tell(const QString& text)
{
    if (m_tell)
        m_tell(text);
    else
        QMessageBox::information(this, kTitle, text);
}
