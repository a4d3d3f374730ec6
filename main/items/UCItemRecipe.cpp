/*
 * Builds a page of three method buttons, a grid and two side buttons, and fills it from the
 * ItemRecipeLogic given to the constructor. A typed cell goes into the logic first and Refresh
 * then rebuilds the grid from there, so the calculated columns follow the typed ones. m_ready is
 * false while the grid is being filled, which keeps the signals of the filling from being taken
 * for edits. A change of the recipe is reported with RecipeEdited, while ticking a line only
 * redraws the page.
 */
#include "UCItemRecipe.h"

#include "GridCell.h"

#include "DbError.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

// Keeps references to the database and the logic, so both must outlive the page. m_ready stays
// false until the Refresh at the end has run.
UCItemRecipe::UCItemRecipe(Database& db, ItemRecipeLogic& logic, QWidget* parent)
    : QWidget(parent), m_db(db), m_logic(logic)
{
    auto* box = new QHBoxLayout(this);
    auto* method = new QGroupBox(QStringLiteral("Üretim Şekli"), this);
    QFont bold = method->font();
    bold.setBold(true);
    method->setFont(bold);
    auto* mv = new QVBoxLayout(method);
    const char* const captions[3] = {"Yok", "Birleştirme", "Ayrıştırma"};
    for (int i = 0; i < 3; ++i) {
        m_methods[size_t(i)] = new QRadioButton(QString::fromUtf8(captions[i]), method);
        m_methods[size_t(i)]->setFont(font());
        mv->addWidget(m_methods[size_t(i)]);
        // clicked comes from a click and not from the setChecked calls in Refresh. The index of
        // the caption is the method number, so the second button sends 1.
        connect(m_methods[size_t(i)], &QRadioButton::clicked, this, [this, i] {
            if (!m_ready)
                return;
            m_logic.Set_Method(i);
            emit ProductionMethodChange(i);
            emit RecipeEdited();
        });
    }
    mv->addStretch(1);
    box->addWidget(method);

    m_grid = new QTableWidget(0, Col_Count, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("S.No"), QStringLiteral("Üretim Donesi (Ürün/Hizmet)"),
                                       QStringLiteral("Girdi Çarpanı"), QStringLiteral("Fire Çarpanı"),
                                       QStringLiteral("Topl.Miktar"), QStringLiteral("Birim Fiyat"),
                                       QStringLiteral("Maliyet Payı"), QString(), QString()});
    m_grid->verticalHeader()->hide();
    // The number columns as wide as their texts, the raw material takes the rest (with the
    // default widths it was squeezed to a few letters).
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(Col_Material, QHeaderView::Stretch);
    box->addWidget(m_grid, 1);

    auto* side = new QVBoxLayout;
    m_copy = new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), QString(), this);
    m_paste = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QString(), this);
    m_copy->setEnabled(false);
    m_paste->hide();
    side->addWidget(m_copy);
    side->addWidget(m_paste);
    side->addStretch(1);
    box->addLayout(side);

    connect(m_grid, &QTableWidget::itemChanged, this, &UCItemRecipe::cellChanged);
    connect(m_grid, &QTableWidget::cellClicked, this, &UCItemRecipe::cellClicked);
    // Copy stands first in the condition, so it runs on each click. If it returns false, a paste
    // button that an earlier copy has shown stays visible.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        m_paste->setVisible(m_logic.Copy() || m_paste->isVisible());
    });
    connect(m_paste, &QPushButton::clicked, this, [this] {
        if (m_logic.Paste()) {
            Refresh();
            edited();
        }
    });
    Refresh();
}

void UCItemRecipe::Refresh()
{
    m_ready = false;
    // The buttons exclude each other, so checking the one of the current method also unchecks the
    // one before.
    for (int i = 0; i < 3; ++i)
        m_methods[size_t(i)]->setChecked(i == m_logic.ProductionMethod);
    // One row more than there are lines: with 2 lines the grid has 3 rows, and row 2 is the one
    // for a new raw material.
    m_grid->setRowCount(int(m_logic.Lines.size()) + 1);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        fillRow(r);
    m_copy->setEnabled(m_logic.Any_Ticked());
    m_ready = true;
}

void UCItemRecipe::fillRow(int row)
{
    const bool line = row < int(m_logic.Lines.size());
    // setItem deletes the cell that stood there before, so a pointer to a cell must not be kept
    // across a refill.
    const auto set = [&](int column, const QString& text, bool editable, const QColor& colour, Qt::Alignment align) {
        auto* item = Grid_Cell(text, editable, colour);
        item->setTextAlignment(align | Qt::AlignVCenter);
        m_grid->setItem(row, column, item);
    };
    // In the row after the last line only the material cell can be typed in. The other cells are
    // still set, because the row may have shown a line before.
    if (!line) {
        for (int c = 0; c < Col_Count; ++c)
            set(c, QString(), c == Col_Material, kGridBlue, Qt::AlignLeft);
        return;
    }
    const ItemRecipeLogic::Line& l = m_logic.Lines[size_t(row)];
    set(Col_No, QString::number(row + 1), false, kGridGrey, Qt::AlignHCenter);
    set(Col_Material, l.Text(), true, kGridBlue, Qt::AlignLeft);
    set(Col_Usage, m_logic.Multiplier_Text(l.Usage), true, kGridBlue, Qt::AlignRight);
    set(Col_Loss, m_logic.Multiplier_Text(l.Loss), true, kGridBlue, Qt::AlignRight);
    set(Col_Quantity, m_logic.Multiplier_Text(l.Quantity()), false, kGridGrey, Qt::AlignRight);
    set(Col_Price, m_logic.Price_Text(l.Price), false, kGridGrey, Qt::AlignRight);
    set(Col_Cost, m_logic.Cost_Text(l.Cost()), false, kGridGrey, Qt::AlignRight);
    QFont bold = m_grid->font();
    bold.setBold(true);
    m_grid->item(row, Col_Cost)->setFont(bold);
    set(Col_Delete, QString(), false, kGridGrey, Qt::AlignHCenter);
    m_grid->item(row, Col_Delete)->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    set(Col_Tick, l.Ticked ? QStringLiteral("✔") : QStringLiteral("☐"), false, kGridGrey, Qt::AlignHCenter);
}

void UCItemRecipe::edited()
{
    emit RecipeEdited();
}

void UCItemRecipe::cellChanged(QTableWidgetItem* item)
{
    if (!m_ready || !item)
        return;
    const int row = item->row();
    // Stays false until the queued Refresh below has run, so a further cell signal in between is
    // ignored.
    m_ready = false;
    try {
        switch (item->column()) {
        case Col_Material:
            // A code that matches no item leaves the row as it was.
            m_logic.Set_Raw_Material(m_db, row, item->text());
            break;
        case Col_Usage: m_logic.Set_Usage(row, item->text()); break;
        case Col_Loss: m_logic.Set_Loss(row, item->text()); break;
        default: break;
        }
    } catch (const DbError& e) {
        QMessageBox::critical(this, QStringLiteral("Ordolin"), e.message());
    }
    // The grid is rebuilt after the signal, which the changed cell is still sending.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The refresh also runs when the logic took nothing over or the database failed, which
            // puts the logic's text back in place of the typed one. RecipeEdited follows only if
            // the logic's Changed flag is set.
            Refresh();
            if (m_logic.Changed)
                edited();
        },
        Qt::QueuedConnection);
}

void UCItemRecipe::cellClicked(int row, int column)
{
    // The new row has no line behind it, so a click on its delete or tick column does nothing.
    if (row >= int(m_logic.Lines.size()))
        return;
    if (column == Col_Delete) {
        if (QMessageBox::question(this, QStringLiteral("Ordolin"), QStringLiteral("Bu satırı silmek istiyor musunuz?"),
                                  QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return;
        m_logic.Delete_Line(row);
        Refresh();
        edited();
    } else if (column == Col_Tick) {
        // A tick only chooses lines for copying, so no RecipeEdited is sent. The Refresh is still
        // needed for the mark and for enabling the copy button.
        m_logic.Toggle(row);
        Refresh();
    }
}
