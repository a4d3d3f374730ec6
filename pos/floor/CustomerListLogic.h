#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

class Database;
class SqlDialect;

// The searches of the touch customer and courier lists. Every search text is bound; free text
// is matched with LIKE, its "%", "_" and "\" taken literally, both sides upper-cased by the
// Turkish rules. Throw DbError. UI thread, the caller's connection.
namespace CustomerListLogic {

inline constexpr char kByPhone[] = "LOCATE_WITH_PHONE_NUMBER:";
inline constexpr char kByLoyalty[] = "LOCATE_WITH_LOYALITY_ID:";
inline constexpr int kFreeTextRows = 50;
inline constexpr int kMaxPhones = 32;

struct Customer_Entry {
    qint32 Sequence = 0;
    QString Subscriber_Code;
    QString Name;
    QString Address;
    QString Loyalty_Id;
    QStringList Phones; // in the order the rows came, at most kMaxPhones
};
using Customers = std::vector<Customer_Entry>;

struct Statement {
    QString Sql;
    QVariantList Binds;
};
// The free-text search of Load_Customers as the engine gets it.
Statement Free_Text_Statement(const SqlDialect& dialect, const QString& searchText);

// By the text's prefix: an exact number of an ordinary customer, an exact loyalty id (only
// customers with a number), else free text over the first kFreeTextRows rows (one per
// customer and number) of ordinary customers; "" lists them all. Consecutive rows of one
// customer form one entry, ordered by name.
Customers Load_Customers(Database& db, const QString& searchText);
// The one entry holding exactly `code` as loyalty id; -1 when none or more than one.
int Loyalty_Entry(const Customers& list, const QString& code);

struct Porter_Entry {
    qint32 Sequence = 0;
    QString Name;
};
// Couriers whose name holds the trimmed text, by name.
std::vector<Porter_Entry> Load_Porters(Database& db, const QString& searchText);
// The courier whose card id is exactly `code`; -1 when no courier has it.
qint32 Porter_By_Card(Database& db, const QString& code);

// Tile geometry shared by both lists: rows per column of a strip height, and the entry under
// a point (-1 outside the entries).
int Rows_Per_Column(int stripHeight);
int Entry_At(int x, int y, int columnPitch, int rowPitch, int rows, int count);

// The flick speed of a release (pixels per 100 ms) limited to -1000…1000; 0 when no time
// passed. The lists glide at twice that speed (Flick_Velocity), the card at it.
int Flick_Speed(int moved, qint64 elapsedMs);
int Flick_Velocity(int moved, qint64 elapsedMs);
// One glide step of a strip along its axis (`start` its left or top): the speed is divided by
// `slowing` (1.2 for the lists, 1.4 for the card); a strip past its start comes back to 0, one
// whose far edge would pass the frame's stops there. False when done.
bool Glide_Step(int& velocity, int& start, int stripLength, int frameLength, double slowing = 1.2);

} // namespace CustomerListLogic
