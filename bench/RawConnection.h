#pragma once

// The reference of the save benchmarks: the same rows through the engine's own C interface
// (sqlite3, libpq), not through Database and Qt. Statements are prepared once and kept, values
// bound per row. Failures throw std::runtime_error with the engine's text.

#include "BenchDatabase.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

class RawConnection
{
public:
    struct Value {
        enum Kind { Null, Int, Real, Text } kind = Null;
        std::int64_t i = 0;
        double d = 0;
        std::string t;
        static Value of(std::int64_t v) { return {Int, v, 0, {}}; }
        static Value real(double v) { return {Real, 0, v, {}}; }
        static Value text(std::string v) { return {Text, 0, 0, std::move(v)}; }
    };
    using Row = std::pair<int, std::vector<Value>>; // statement, values

    explicit RawConnection(const benchdb::Place& place);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool server() const { return m_pg != nullptr; }
    // Prepares `sql` ("?" placeholders) once; the number to pass to exec.
    int prepare(const std::string& sql);
    void exec(int statement, const std::vector<Value>& values);
    // Runs a prepared read and gives the number of rows it returned, each stepped through.
    int rows(int statement, const std::vector<Value>& values);
    // The same, reading every value of every row as the engine holds it (a whole number, a
    // real, a text's pointer and length) into `sum`: the reference pays for what it returns.
    int read(int statement, const std::vector<Value>& values, std::uint64_t& sum);
    // A statement without values (BEGIN, COMMIT, SET, PRAGMA).
    void run(const std::string& sql);
    // The rows one at a time inside BEGIN … COMMIT, each a round trip on the server.
    void transaction(const std::vector<Row>& rows);
    // Server only: BEGIN, the rows and COMMIT sent as one pipeline with one sync.
    void pipelined(const std::vector<Row>& rows);

private:
    sqlite3* m_lite = nullptr;
    pg_conn* m_pg = nullptr;
    std::vector<sqlite3_stmt*> m_liteStatements;
    std::vector<int> m_pgParams; // values per prepared statement

    // Binds the values (SQLite) or runs the statement (server; the result is the caller's).
    sqlite3_stmt* bindLite(int statement, const std::vector<Value>& values);
    pg_result* runPg(int statement, const std::vector<Value>& values);
    // rows and read: the values are read into *sum unless it is null.
    int step(int statement, const std::vector<Value>& values, std::uint64_t* sum);
};
