#pragma once

#include "ModulePreferences.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class Database;
class SettingsStore;

// The rules of the preferences editor apart from its widgets: how a field reads its row, how
// a typed value becomes the stored text, and the order of the save. Pure functions except
// where a Database or the settings file is passed. The connection's thread; DbError on failure.
namespace PreferencesLogic {

// Every PREFERENCES row as stored (untrimmed), read from the table itself: a second save in
// the same run then starts from what the first one wrote, not from the start-up cache.
QHash<int, QString> Load_Values(Database& db);

// A flag is ticked when the stored text is "TRUE" (after trimming both ends when `trimmed`,
// else after removing trailing blanks).
bool Flag(const QString& stored, bool trimmed);
QString Flag_Text(bool on);
// The numeric value of a typed text rounded to a whole number; 0 for a text that is no number.
qint64 Whole_Number(const QString& text);

// ---- Target delivery time ----------------------------------------------------------------
struct Target_Time {
    qint64 days = 0;
    qint64 hours = 0;
    qint64 minutes = 0;
};
// Rounds the typed numbers to whole numbers and carries minutes over 59 into hours and hours
// over 23 into days. A text that is no number counts 0.
Target_Time Normalise_Target_Time(const QString& days, const QString& hours, const QString& minutes);

// ---- Reservations ------------------------------------------------------------------------
// Row 600: the typed start hour "00".."23", else "08".
QString Reservation_Start(const QString& typed);
// Row 601: the typed end hour when above start + 1, else start + 2; "24" for an end outside 0..23.
QString Reservation_End(const QString& typedEnd, const QString& savedStart);
// Row 602: the minutes of a slot choice (5, 10, 15, 20, 30) as "00"; "00" for none (0).
QString Slot_Text(int minutes);
// The slot a stored text selects: 5, 10, 15, 20 or 30; 0 for another value.
int Slot_Of(const QString& stored);

// ---- Services ----------------------------------------------------------------------------
// The SMS sender header: Turkish letters to their plain capitals, the rest upper case, at most
// 11 characters.
QString Sms_Header(const QString& typed);
// Row 200 after a save: this terminal when the box is ticked, else what the row held.
QString Services_Terminal(const QString& stored, const QString& terminal, bool ticked);

// ---- Application style -------------------------------------------------------------------
// The style whose description equals the stored text (style 0's description when the row is
// missing); -1 when none does. "Nothing" marks an unused style.
int Style_Of(const QStringList& descriptions, const QString& stored, bool rowPresent);

// ---- Pay types ---------------------------------------------------------------------------
struct Pay_Type_Cells {
    QString name;
    QString account;
};
Pay_Type_Cells Split_Pay_Type(const QString& stored);
QString Join_Pay_Type(const Pay_Type_Cells& cells);

// ---- Print templates ---------------------------------------------------------------------
struct Template_Cells {
    QString path;
    QString orientation = QStringLiteral("Dikey");
    QString copies = QStringLiteral("1");
    QString paper = QStringLiteral("NS");
};
Template_Cells Split_Template(const QString& stored);
QString Join_Template(const Template_Cells& cells);
// The next value of a cell that a double-click turns over.
QString Next_Orientation(const QString& current);
QString Next_Paper(const QString& current);
// The caption of template row 1..8.
QString Template_Caption(int row);
// Checks a chosen template file's bytes for template row 1..8: empty when it fits, else the
// message of the refusal.
QString Template_Refusal(int row, const QByteArray& bytes, const QString& path);

// ---- Order status messages ---------------------------------------------------------------
struct Message_Cells {
    bool on = false;
    QString text;
};
Message_Cells Split_Message(const QString& stored);
// "1-" or "0-" and the text without its control characters (line breaks, TAB).
QString Join_Message(const Message_Cells& cells);

// ---- Printers ----------------------------------------------------------------------------
// The list of a printer box: "000|" with a stored name no longer installed (or "Seçilmedi"),
// then "nnn|device" for each installed printer, joined by TAB.
QString Printer_List_Source(const QString& stored, const QStringList& installed);
// The key chosen for a stored name: the installed printer's position, else "000".
QString Printer_Key(const QString& stored, const QStringList& installed);
// Writes the three slip printers into this terminal's first three printer rows ("name,1").
void Save_Slip_Printers(Database& db, const QString& terminal, const std::array<QString, 3>& names);

// ---- Caller-ID host address --------------------------------------------------------------
struct Host_Address {
    bool local = true; // "Bu bilgisayar (LocalHost)"
    QString address = QStringLiteral("127.0.0.1");
    QString port = QStringLiteral("1468");
};
// What the page shows: the stored address and port, the first option only for a local
// address, so that a save never turns a stored remote address into 127.0.0.1.
Host_Address Load_Host(const SettingsStore& settings, const QString& group);
// Writes the address ("127.0.0.1" for the first option) and the port as a whole number into an
// existing settings group; nothing when the group does not exist.
void Save_HostSettings(SettingsStore& settings, const QString& group, const Host_Address& host);

// ---- Save --------------------------------------------------------------------------------
// The rows of the numbered fields in the order of the save. The slip printers go between 708
// and 301, the host address first of all.
const std::vector<int>& Save_Order();
// Writes the rows present in `values` in that order through Set_Preference, so that a row
// missing from the table is not created; in one transaction.
void Save_Values(Database& db, const QHash<int, QString>& values, const QString& terminal,
                 const std::array<QString, 3>* slipPrinters);

} // namespace PreferencesLogic
