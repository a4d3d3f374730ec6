#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <array>
#include <vector>

struct TavloContext;
class SqlDialect;

// The order search without its window: the five search fields, the statements they run, the
// found rows, the selection and the touch list's scrolling. UI thread; the context's
// connection. A failing statement throws DbError and leaves the list as it was.
class FormSearchOrderLogic
{
public:
    enum Field { Order_No = 0, Order_Date = 1, Target_Date = 2, Customer_Name = 3, Phone = 4 };
    static constexpr int kFieldCount = 5;
    static constexpr int kMaxRows = 50;

    struct Found_Order_Row {
        qint32 Order_Sequence = 0;
        qint32 Customer_Sequence = 0;
        QString Subscriber_Code;
        QString Name;
        QString Delivery_Address;
        QString Phone_Number; // the customer's first number; empty without one
        QDate Action_Date;
        QDate Target_Date;
        Money Order_Total;
    };

    // One statement of the search with its values.
    struct Statement {
        QString Sql;
        QVariantList Binds;
    };

    explicit FormSearchOrderLogic(TavloContext& ctx);

    static QString Caption(int field);
    // Empty list, no selection, the stored texts of a new window: today's short date in the
    // two date fields, the others empty.
    void Load(const QDate& today);
    QString Stored_Text(int field) const { return m_stored[size_t(field)]; }
    void Store_Text(int field, const QString& text) { m_stored[size_t(field)] = text; }

    // The number at the start of a text (blanks before it skipped), 0 without one; too many
    // digits give the largest value, which no order reaches.
    static qint64 Leading_Number(const QString& text);
    // A date typed as day.month.year ("5.1.2024", "05.01.2024"); invalid otherwise.
    static QDate Typed_Date(const QString& text);

    // The orders of one field's search, at most kMaxRows, the first phone number of each
    // customer read in the same statement. The order-number search lists from that number up,
    // the others the newest first. `customer` serves the telephone search.
    static Statement Orders_Statement(const SqlDialect& dialect, Field field, const QString& text, qint32 customer = 0);

    // Runs the field's search for the text. False when nothing ran: a date field whose text is
    // no date keeps the list. A search that ran clears the selection, puts the list at its top
    // and leaves no row touched. Throws DbError.
    bool Search(Field field, const QString& text);

    const std::vector<Found_Order_Row>& rows() const { return m_rows; }
    // -1 when nothing was found (and before the first search).
    int Row_Count() const { return m_rows.empty() ? -1 : int(m_rows.size()); }
    qint32 Selected_Order() const { return m_selected; }
    int Touched_Row() const { return m_touched; }

    // ---- The touch list (y in pixels of the list surface, times in milliseconds) ----------
    static constexpr int kRowPitch = 68;
    int Offset() const { return m_offset; }
    bool Dragging() const { return m_dragging; }
    int Direction() const { return m_direction; }
    // A press: the row under it is touched; a shown row selects its order, anything else
    // selects nothing. Returns whether an order is selected.
    bool Press(int y, qint64 nowMs);
    // A move while pressed: the list follows the finger (an offset above 30 becomes 8).
    void Move(int y);
    // The release: the glide's first speed, from the direction of the last move and the
    // time held.
    int Release(qint64 nowMs);
    // One glide step of `speed` (changed): false when the glide has ended.
    bool Glide_Step(int& speed);
    // After the glide.
    void Glide_Done() { m_direction = 0; }

private:
    void Clear_List();

    TavloContext& m_ctx;
    std::array<QString, kFieldCount> m_stored;
    std::vector<Found_Order_Row> m_rows;
    qint32 m_selected = -1;
    int m_touched = -1;
    int m_offset = 0;
    bool m_dragging = false;
    int m_downY = 0;
    int m_lastY = 0;
    qint64 m_downSeconds = 0;
    int m_direction = 0;
};
