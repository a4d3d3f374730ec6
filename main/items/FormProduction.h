#pragma once

#include "ProductionLogic.h"

#include <QWidget>
#include <functional>

struct PravikContext;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The production window "Üretim": the produced item, the quantity, the exploded recipe and the
// button that writes the two stock fiches. After writing them it calls `created` (the main
// window lists today's stock fiches) and closes. A product without recipe lines or without a
// method is refused with a message, and a database error is shown in a box; nothing is
// written then and the window stays.
class FormProduction : public QWidget
{
    Q_OBJECT
public:
    enum Column { Col_No, Col_Material, Col_Usage, Col_Loss, Col_Factor, Col_Quantity, Col_Price, Col_Cost, Col_Count };

    FormProduction(ProductionLogic::Environment env, std::function<void()> created, QWidget* parent = nullptr);
    // The window's environment in the running program: the run's connection, the Turkish
    // locale and the account of fiches booked to nobody; `today` is the caller's clock.
    static ProductionLogic::Environment Environment_Of(PravikContext& ctx, std::function<QDate()> today);

    ProductionLogic& logic() { return m_logic; }
    QLineEdit* itemBox() const { return m_item; }
    QLineEdit* quantityBox() const { return m_qty; }
    QTableWidget* grid() const { return m_grid; }
    QPushButton* createButton() const { return m_create; }
    // The create button: true when both fiches were written.
    bool Create();

private:
    void itemChanged(const QString& text);
    void quantityChanged(const QString& text);
    void fillGrid();

    ProductionLogic m_logic;
    std::function<void()> m_created;
    QLineEdit* m_item;
    QLineEdit* m_qty;
    QTableWidget* m_grid;
    QPushButton* m_create;
};
