#pragma once

#include "StockDetailLogic.h"

#include <QLocale>
#include <QWidget>
#include <functional>

class QTableWidget;
class QToolButton;

// The lines grid of a stock fiche over StockDetailLogic: the item, quantity and price cells
// are typed in, the last row takes the next item, a click on a line's cross deletes it and one
// on its box ticks it for "Kopyala"; "Yapıştır" appends the copied lines. The logic decides
// everything; the grid shows its lines again after each change.
class UCStockDetail : public QWidget
{
    Q_OBJECT
public:
    enum Column { ColNo, ColItem, ColQuantity, ColPrice, ColVat, ColTotal, ColDirection, ColDelete, ColTick, ColumnCount };

    UCStockDetail(StockDetailLogic& logic, QWidget* parent = nullptr);

    // Asks a Yes/No question (title, text); a message box unless a host or test sets another.
    void setQuestionHandler(std::function<bool(const QString&, const QString&)> ask) { m_ask = std::move(ask); }
    // Shows the logic's lines again, with the empty entry row last on an editable grid.
    void Refresh();
    // An item picked in the item picker for a row.
    void ItemSelectedByList(int row, const QString& code);

    QTableWidget* grid() const { return m_grid; }
    QToolButton* copyButton() const { return m_copy; }
    QToolButton* pasteButton() const { return m_paste; }

signals:
    void DetailChanged();
    void TotalChanged(const QString& total);
    void SetItemList(int row, const QString& code);
    void ShowHideItemList(bool show);

private:
    void cellCommitted(int row, int column);
    void cellClicked(int row, int column);
    void showButtons();

    StockDetailLogic& m_logic;
    QLocale m_locale;
    QTableWidget* m_grid;
    QToolButton* m_copy;
    QToolButton* m_paste;
    bool m_filling = false;
    std::function<bool(const QString&, const QString&)> m_ask;
};
