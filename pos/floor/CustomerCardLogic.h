#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class Database;

// The touch customer card's reads and writes of CUSTOMERS and CLIDATA. A save runs in one
// transaction (nested in the caller's when there is one) that locks the customer's row first,
// so two terminals saving one card take turns and leave one set of numbers. Throws DbError
// with nothing written. UI thread, the caller's connection.
namespace CustomerCardLogic {

inline constexpr int kPhoneBoxes = 6;

struct Card {
    QString Name;
    QString Address;
    QString Path;
    QString Region;
    int Price_Rank = 1;
    QString EMail;
    std::array<QString, kPhoneBoxes> Phones; // as typed; stored as their digits and "+"
    QString Notes;
    QString Loyalty_Id;
};

// The customer's card with its first six numbers in sub-sequence order; none without a row.
std::optional<Card> Load(Database& db, qint32 customer);

// Writes the card under `customer`, or under a new key when it is 0 or less (a new row with
// the defaults of a new customer and the next subscriber code). Numbers in boxes 1 to 6 are
// sub-sequences 0 to 5, an empty box leaves a gap; numbers the card does not show (from 6 on)
// are kept. Gives the customer's key. `hook` runs before each statement (tests throw there).
qint32 Save(Database& db, qint32 customer, const Card& card, const QDate& today,
            const std::function<void()>& hook = {});

// "M." and the counter with at least four digits.
QString Subscriber_Code(long counter);
// The region a new card starts on: the preferred one unless it is "NOPREFEREDREGION", else
// the first region of the list.
QString Default_Region(const QString& preferred, const QString& firstRegion);

struct Region {
    QString Code;
    QString Description;
};
// The top-level regions (no owner) by code, each once.
std::vector<Region> Load_Regions(Database& db);

} // namespace CustomerCardLogic
