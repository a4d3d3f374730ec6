#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <vector>

class Database;

// Rows of one INSERT that are known together, written with multi-row VALUES: on the server one
// round trip per chunk instead of one per row. A chunk holds a power of two of rows or a few
// rows (at most kExactRows), so that a table needs only a few dozen statement texts, each kept
// prepared by Database; the rows go in the
// order they were added, the same rows as one INSERT per row would write. Used on the
// connection's thread; write() throws DbError, and the caller's transaction rolls back then.
class RowBatch
{
public:
    // `head`: "INSERT INTO T (A, B, C)"; `row`: one row's values with its placeholders, for
    // example "(?, ?, 0)" (no "?" inside a literal). Every row binds one value per "?".
    RowBatch(QString head, QString row);

    // Appends a row; `values` has one value per placeholder of the row.
    void add(const QVariantList& values);
    int rows() const { return m_rows; }
    bool empty() const { return m_rows == 0; }

    // Writes the rows added, in their order, and forgets them. `before` (may be empty) is
    // called before each statement. Returns the number of statements run.
    int write(Database& db, const std::function<void()>& before = {});
    // The same through Database::queue: inside a transaction on the server the statements are
    // held and sent with the next statement or the commit, where a refused row throws.
    int queue(Database& db, const std::function<void()>& before = {});

    // Rows per statement when `rows` rows of `valuesPerRow` values each are written under a
    // limit of `maxValues` bound values per statement: chunks of the largest power of two that
    // fits (at most kMaxRows), then the rest as falling powers of two until at most kExactRows
    // are left, which go as one chunk.
    static std::vector<int> chunks(int rows, int valuesPerRow, int maxValues);
    // Rows up to this many go as one statement of exactly their count.
    static constexpr int kExactRows = 32;
    // A statement larger than this gains nothing more from fewer round trips, and costs a long
    // text to prepare.
    static constexpr int kMaxRows = 256;

private:
    QString statement(int rows) const;
    int send(Database& db, const std::function<void()>& before, bool held);

    QString m_head;
    QString m_row;
    int m_valuesPerRow = 0;
    int m_rows = 0;
    QVariantList m_values;
};
