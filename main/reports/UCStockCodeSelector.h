#pragma once

#include "StockCodeExpression.h"

#include <QWidget>

class Database;
class QLineEdit;

// The one-line item-code box of the report centre. Multi-code mode takes a code, a range or a
// list; single-code mode looks the code up among the items (one bound query per change) and
// shows its description beside it. The control shows no message itself. UI thread; the
// database must outlive it.
class UCStockCodeSelector : public QWidget
{
    Q_OBJECT
public:
    explicit UCStockCodeSelector(Database* db, QWidget* parent = nullptr);

    bool Error() const { return m_result.error; }
    QString ErrMessage() const { return m_result.message; }
    int ExpressionType() const { return m_result.type; }
    int ListBound() const { return StockCodeExpression::List_Bound(m_result); }
    QString GetExpNode(int index) const { return StockCodeExpression::Node(m_result, index); }
    const StockCodeExpression::Result& result() const { return m_result; }

    void SetForSingleCode();
    void SetForMultiCode();
    QLineEdit* box() const { return m_box; }

private:
    void textChanged(const QString& text);

    Database* m_db;
    QLineEdit* m_box;
    StockCodeExpression::Mode m_mode = StockCodeExpression::Mode::Multi;
    StockCodeExpression::Result m_result = StockCodeExpression::Initial();
};
