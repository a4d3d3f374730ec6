/*
 * Edits the promotions held by a PromotionsLogic through a list and one shared editor. select
 * loads a slot into the editor, and apply gathers the fields into an Editor value that the logic
 * checks, answering with marks and a message. After a delete or an accepted apply the list is
 * rebuilt and the editor is left empty and disabled, while an add goes on to select the new slot.
 * DataChanged follows each of these three changes.
 */
#include "UCPromoDefs.h"

#include <algorithm>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The position is the day index shared by m_days, m_windows and the arrays of the logic's Editor,
// so the order must not be changed on its own.
const char* const kDayCaptions[7] = {"Pzt", "S", "Çr", "Pr", "C", "Cts", "P"};
// The position is the type number stored in Editor::type.
const char* const kTypeCaptions[3] = {"Sabit Fiyat", "% İskonto", "N/n Bedava"};

// No mark gives an empty style sheet, which also takes away the colour left by an earlier check.
void colour(QLineEdit* box, PromotionsLogic::Mark mark)
{
    box->setStyleSheet(mark == PromotionsLogic::Mark::Bad    ? QStringLiteral("color: red;")
                       : mark == PromotionsLogic::Mark::Good ? QStringLiteral("color: blue;")
                                                              : QString());
}

} // namespace

UCPromoDefs::UCPromoDefs(PromotionsLogic& logic, QWidget* parent) : QWidget(parent), m_logic(logic)
{
    m_grid = new QTableWidget(this);
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("S"), QStringLiteral("Akt/Pas"), QStringLiteral("Promosyon Tanımı")});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { select(row); });

    auto* editor = new QWidget(this);
    auto* grid = new QGridLayout(editor);
    m_name = new QLineEdit(editor);
    m_active = new QCheckBox(QStringLiteral("Aktif"), editor);
    grid->addWidget(m_name, 0, 0, 1, 2);
    grid->addWidget(m_active, 1, 0, 1, 2);
    for (int d = 0; d < 7; ++d) {
        m_days[size_t(d)] = new QCheckBox(QString::fromUtf8(kDayCaptions[d]), editor);
        m_windows[size_t(d)] = new QLineEdit(QStringLiteral("00:00-23:59"), editor);
        grid->addWidget(m_days[size_t(d)], 2 + d, 0);
        grid->addWidget(m_windows[size_t(d)], 2 + d, 1);
        // A time window can be typed in only while its day is ticked. toggled also fires when
        // showEditor sets the boxes, so enableEditor has to run after it to have the last word.
        connect(m_days[size_t(d)], &QCheckBox::toggled, m_windows[size_t(d)], &QWidget::setEnabled);
    }
    for (int t = 0; t < 3; ++t) {
        m_types[size_t(t)] = new QRadioButton(QString::fromUtf8(kTypeCaptions[t]), editor);
        m_values[size_t(t)] = new QLineEdit(editor);
        grid->addWidget(m_types[size_t(t)], 9 + t, 0);
        grid->addWidget(m_values[size_t(t)], 9 + t, 1);
        // clicked is used because chooseType itself calls setChecked, which would set off toggled
        // again.
        connect(m_types[size_t(t)], &QRadioButton::clicked, this, [this, t] { chooseType(t); });
    }
    m_error = new QLabel(editor);
    m_error->setWordWrap(true);
    grid->addWidget(m_error, 12, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    m_add = new QToolButton(editor);
    m_add->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    m_delete = new QToolButton(editor);
    m_delete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_apply = new QToolButton(editor);
    m_apply->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_apply);
    grid->addLayout(buttons, 13, 0, 1, 2);
    grid->setRowStretch(14, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 3);
    layout->addWidget(editor, 2);

    connect(m_add, &QToolButton::clicked, this, [this] {
        // When the logic refuses, only the message appears; the list and the editor stay as they
        // are.
        if (!m_logic.Add()) {
            m_error->setText(QStringLiteral("Bir ürüne en fazla 128 promosyon tanımlanabilir."));
            return;
        }
        Refresh();
        // Refresh has dropped the selection, so the new slot is selected after it. It is expected
        // last: with 3 slots, row 2.
        select(int(m_logic.Slots.size()) - 1);
        emit DataChanged();
    });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        // The button is enabled only while a slot is selected, so m_selected is a valid index
        // here.
        m_logic.Delete(m_selected);
        Refresh();
        emit DataChanged();
    });
    connect(m_apply, &QToolButton::clicked, this, &UCPromoDefs::apply);
    Refresh();
}

void UCPromoDefs::Refresh()
{
    m_grid->setRowCount(int(m_logic.Slots.size()));
    for (int i = 0; i < int(m_logic.Slots.size()); ++i) {
        const auto& s = m_logic.Slots[size_t(i)];
        m_grid->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        auto* state = new QTableWidgetItem;
        state->setIcon(style()->standardIcon(s.rule.active ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
        m_grid->setItem(i, 1, state);
        m_grid->setItem(i, 2, new QTableWidgetItem(s.name));
    }
    m_selected = -1;
    showEditor(PromotionsLogic::Editor());
    // showEditor has just written the windows of an empty Editor, so the full-day default is put
    // in afterwards.
    for (QLineEdit* w : m_windows)
        w->setText(QStringLiteral("00:00-23:59"));
    m_name->clear();
    m_error->clear();
    // Comes after showEditor, whose toggled signals may have enabled window boxes.
    enableEditor(false);
    m_add->setEnabled(true);
}

void UCPromoDefs::select(int row)
{
    // A row outside the slots only disables the editor, and with it the delete and apply buttons.
    if (row < 0 || row >= int(m_logic.Slots.size())) {
        enableEditor(false);
        return;
    }
    m_selected = row;
    m_grid->selectRow(row);
    // The fields are filled before enableEditor, which reads the day boxes and type buttons to
    // decide what may be typed in.
    showEditor(m_logic.Show(row));
    enableEditor(true);
    m_name->setFocus();
    m_name->selectAll();
}

void UCPromoDefs::showEditor(const PromotionsLogic::Editor& e)
{
    m_name->setText(e.name);
    m_active->setChecked(e.active);
    for (size_t d = 0; d < 7; ++d) {
        m_days[d]->setChecked(e.days[d]);
        m_windows[d]->setText(e.windows[d]);
        colour(m_windows[d], PromotionsLogic::Mark::None);
    }
    // chooseType empties the boxes of the other types, so the value is written after it. The clamp
    // keeps the index inside the array: a type of 5 would use box 2, one of -1 box 0.
    chooseType(e.type);
    m_values[size_t(std::clamp(e.type, 0, 2))]->setText(e.value);
}

void UCPromoDefs::enableEditor(bool on)
{
    m_name->setEnabled(on);
    m_active->setEnabled(on);
    for (size_t d = 0; d < 7; ++d) {
        m_days[d]->setEnabled(on);
        // With only the first day ticked, only the first window is enabled, even when the editor
        // as a whole is on.
        m_windows[d]->setEnabled(on && m_days[d]->isChecked());
    }
    for (size_t t = 0; t < 3; ++t) {
        m_types[t]->setEnabled(on);
        m_values[t]->setEnabled(on && m_types[t]->isChecked());
    }
    m_delete->setEnabled(on);
    m_apply->setEnabled(on);
}

void UCPromoDefs::chooseType(int type)
{
    for (size_t t = 0; t < 3; ++t) {
        const bool chosen = int(t) == type;
        m_types[t]->setChecked(chosen);
        // Switching the type discards what was typed for the other one, while a click on the type
        // already chosen keeps its value.
        if (!chosen)
            m_values[t]->clear();
        // The check of the button keeps the box locked while showEditor runs on a disabled editor.
        m_values[t]->setEnabled(chosen && m_types[t]->isEnabled());
        m_values[t]->setStyleSheet(chosen ? QString() : QStringLiteral("background: rgb(240, 240, 240);"));
    }
}

void UCPromoDefs::apply()
{
    PromotionsLogic::Editor e;
    e.name = m_name->text();
    e.active = m_active->isChecked();
    for (size_t d = 0; d < 7; ++d) {
        e.days[d] = m_days[d]->isChecked();
        e.windows[d] = m_windows[d]->text();
    }
    for (size_t t = 0; t < 3; ++t)
        if (m_types[t]->isChecked())
            e.type = int(t);
    e.value = m_values[size_t(e.type)]->text();
    const PromotionsLogic::Check check = m_logic.Apply(m_selected, e);
    // Written back from e, so that the name box shows the name as it stands after the check.
    m_name->setText(e.name);
    for (size_t d = 0; d < 7; ++d)
        colour(m_windows[d], check.windowMarks[d]);
    colour(m_values[size_t(e.type)], check.valueMark);
    m_error->setText(check.message);
    // A refused entry stays in the editor with its marks, so it can be corrected and applied
    // again.
    if (!check.ok)
        return;
    const QString warning = check.message;
    Refresh();
    // An accepted entry may still carry a message. Refresh has cleared the label, so the text is
    // set again.
    m_error->setText(warning);
    emit DataChanged();
}
