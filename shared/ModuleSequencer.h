#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class Database;

// Keys of the main tables, handed out by the counter rows of SEQUENCER so that programs that
// insert at the same time never collide. Any thread that owns its connection may allocate.
namespace ModuleSequencer {

// One managed pair: a table's key column and whether it has a counter row. A text code
// carries its number among other characters; it is no key whose 0 marks a broken row.
struct Managed_Pair {
    const char* table;
    const char* column;
    bool counted;
    bool textCode = false;
};
// The managed pairs in their fixed order.
std::span<const Managed_Pair> Managed_Pairs();

// The text of the refusal for a key column without a counter: the column follows it.
inline constexpr char kNoCounterText[] = "Sequencer Hatası. Bu alan için SEQ bilgisi mevcut değil : ";
// The text of the refusal for a counter at the top of the 32-bit key range: the column follows.
inline constexpr char kRangeUsedUpText[] = "Sequencer Hatası. Bu alan için anahtar aralığı tükendi : ";

// The next key of a counter ("ORH_Sequence", "CST_Subscriber_Code", ...): one statement that
// raises the counter and returns the new value, atomic against every other program. A
// missing counter row is first created from the largest key stored in its table. Never 0:
// throws DbError when the column is not a counted pair (kNoCounterText), when the counter
// stands at the top of the key range (kRangeUsedUpText) or no key can be had.
// Inside a transaction on the server the key is taken on the connection's key connection
// (Database::keyConnection) and committed at once; when the transaction then rolls back, the
// key is given back if no other was taken since (a subscriber code is not: it is no row key).
// A missing counter row is made inside the caller's transaction, which then takes its further
// keys itself.
long Get_Sequence(Database& db, const QString& keyColumn);
// The next key of each of several counters, in order, as Get_Sequence takes them one by one.
// Inside a transaction on the server the counters are raised by one statement on the key
// connection, locking their rows in one fixed order (so that two such calls never deadlock);
// a counter it cannot raise (missing, broken, used up, a text code or named twice) is then
// taken as Get_Sequence takes it, with the same refusals.
std::vector<long> Get_Sequences(Database& db, std::span<const QString> keyColumns);
// `count` keys in a row from one counter, taken as Get_Sequence takes one (one statement, never
// a key twice); returns the first, the others follow it. On the server, a transaction that
// rolls back gives the block back only while the counter still stands at its last key and no
// row holds one of them. A count below 1 is refused as kNoCounterText, one that no longer fits
// the key range as kRangeUsedUpText.
long Get_Sequence_Block(Database& db, const QString& keyColumn, long count);
// One row stored under the next key of a counter: `insertHead` is "INSERT INTO T (key, a, b)",
// `values` the value list after the key ("?, ?"), `binds` its values; gives the key. Key and row
// are one transaction (a failure stores neither and leaves the counter as it was). On the
// server outside a transaction the counter is raised by the insert's own statement, one
// round trip; a missing or used-up counter row is then handled as Get_Sequence handles it.
// Throws DbError.
long Insert_With_Key(Database& db, const QString& keyColumn, const QString& insertHead, const QString& values,
                     const QVariantList& binds);

// The number formed by the digits of a text, other characters dropped ("M.0042" → 42); 0
// when there are none; nullopt when it does not fit a 32-bit key.
std::optional<long> Digits_Value(const QString& text);

// The largest key stored for a pair: MAX of the column, or for a text column the largest
// digits value over all rows (values beyond 32 bits are skipped and reported to `log`). The
// subscriber codes are not handed over: the server reads the index of Make_Code_Index, the
// embedded engine its own digits function over the code index.
long Largest_Key(Database& db, const Managed_Pair& pair, const std::function<void(const QString&)>& log = {});

// The server's SQL for the digits value of a text column: Digits_Value's rule as an exact
// number (so values past 32 bits compare as such), NULL for a text without digits.
QString Server_Digits(const QString& column);
// The server's index of the subscriber codes' digits values, made on first need by the
// closing checks of the schema upgrade (under the schema lock); true when it was made. The
// embedded engine has none: its digits function is the program's own, and a connection that
// lacks it (another tool) could then no longer write a customer.
inline constexpr char kCodeIndex[] = "IDX_CST_Subscriber_Digits";
bool Make_Code_Index(Database& db);

// The embedded engine keeps the largest subscriber code instead: plain SQL triggers note every
// code written (so any tool can still write customers), and the start-up check folds the noted
// codes into the kept largest instead of reading all codes. Made by the closing checks of the
// schema upgrade, and made again from all codes when a trigger is missing (a table copied into
// a new layout loses its triggers); true when it was made. The kept value never falls when a
// customer is deleted: a code is not given twice.
bool Make_Code_Watch(Database& db, const std::function<void(const QString&)>& log = {});
// The kept largest subscriber code with the codes noted since folded in (codes beyond 32 bits
// reported to `log`); nullopt when the database keeps none (the server, or no watch yet).
std::optional<long> Kept_Largest_Code(Database& db, const std::function<void(const QString&)>& log = {});

// Some counter row is missing or below the largest key of its table; `missingRow` tells
// whether a row was missing.
bool Counters_Behind(Database& db, bool& missingRow, const std::function<void(const QString&)>& log = {});
// No managed table (all pairs but the subscriber code) holds a row whose key is 0.
bool No_Zero_Keys(Database& db);
// Deletes those rows, in one transaction.
void Delete_Zero_Key_Rows(Database& db);
// Sets every counter to at least the largest stored key of its table, creating missing rows.
// Counters only move up, so that it is safe while other programs allocate.
void Rebuild_Sequencer(Database& db, const std::function<void(const QString&)>& log = {});

// Asked before rows with key 0 are deleted; false ends the program.
using Confirm = std::function<bool(const QString& title, const QString& text)>;
inline constexpr char kRepairTitle[] = "Ordolin";
extern const QString kRepairText;

// The start-up check: raises counters that are missing or behind their tables (silently:
// the rebuild is safe with other users) and, after `confirm` (not asked when a counter row
// was missing, as for a new database), deletes rows whose key is 0. A refusal throws
// ProgramEnd without a message. Without `confirm` it goes on as if confirmed.
void Check_Sequencer(Database& db, const Confirm& confirm = {}, const std::function<void(const QString&)>& log = {});

} // namespace ModuleSequencer
