#pragma once

#include "ImportLimits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;
class QIODevice;

// Contacts of a vCard file as new customers: reading the cards (UTF-8 when the bytes are valid
// UTF-8, else Windows-1254; folded lines joined; quoted-printable values decoded; property
// names in any case and with a group prefix) and the import in one transaction. Needs
// QtCore/QtSql only; used on the thread that owns the connection.
class FormImport4Logic
{
public:
    static constexpr int kAddresses = 2;
    static constexpr int kNumbers = 8;

    // The longest text kept of a content line (folded lines joined): more than any field takes
    // even when quoted-printable, so that a line of any length is read in bounded memory.
    static constexpr qsizetype kMaxLineChars = qsizetype(128) * 1024;
    // The columns the fields go to: CST_Name, CST_Distinc_Address and CST_Path_Defination,
    // CST_EMail_Address; the notes' text column is bounded here.
    static constexpr qsizetype kNameChars = 255;
    static constexpr qsizetype kAddressChars = 255;
    static constexpr qsizetype kEMailChars = 100;
    static constexpr qsizetype kNoteChars = 32767;
    // Fields cut to their column (flags of Card::cut).
    enum Cut_Field { Cut_Name = 1, Cut_Address = 2, Cut_Directions = 4, Cut_EMail = 8, Cut_Note = 16 };

    struct Card {
        QString name;         // upper-cased
        QStringList addresses; // at most 2, upper-cased: the address, then its directions
        QStringList numbers;   // at most 8, normalised, empty ones left out
        QString email;
        QString note;
        bool include = false; // the card has a name: preselected for the import
        int cut = 0;          // Cut_Field flags: the fields that were longer than their column
    };

    // The cards in file order; std::nullopt when the file holds no complete card (no
    // "END:VCARD", or a card that is cut short), or when `refusal` (may be null) says it holds
    // more cards than ImportLimits::kMaxRecords. The device is read line by line from its
    // start, twice (the first pass only to learn the encoding), so that memory follows the
    // cards and not the file; it must be random-access.
    static std::optional<QList<Card>> Read_VCard(QIODevice& device, ImportLimits::Refusal* refusal = nullptr);
    static std::optional<QList<Card>> Read_VCard(const QByteArray& bytes, ImportLimits::Refusal* refusal = nullptr);
    // Whether the card's name holds more than blanks. A card without one is never written: every
    // list would show the customer blank.
    static bool Named(const Card& card);
    // The part after the first ":", without ";" and trimmed; a text without ":" unchanged.
    static QString Clean_VCard_Value(const QString& text);
    // An ADR line's address as a Turkish address is written: street, extended part and post
    // box, then postal code and locality, then region and country, the non-empty ones joined
    // by ", " (postal code and locality by a blank). Escaped ";", "," and "\\" are read as
    // themselves; a text without ":" unchanged.
    static QString Address_Text(const QString& text);

    struct Import_Result {
        bool ok = false;
        QString detail; // the database's text when not ok
        int customers = 0;
        int numbers = 0;
    };

    // `beforeWrite` runs before every statement of the import that writes (tests stop it there).
    explicit FormImport4Logic(Database& db, std::function<void()> beforeWrite = {})
        : m_db(db), m_beforeWrite(std::move(beforeWrite))
    {
    }

    // Writes the named cards as new customers with new keys and "M." codes, numbers repeated
    // within a card once; all in one transaction, nothing written on failure. A card without a
    // name is passed over.
    Import_Result Import_Records(const QList<Card>& cards);

private:
    void write();

    Database& m_db;
    std::function<void()> m_beforeWrite;
};
