#pragma once

#include "CarriedDepositsLogic.h"
#include "Money.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class Database;

namespace ModuleLocalization {
struct Localization;
}

// The record behind the customer card UCCustomerEdit: the CUSTOMERS row, its telephone numbers
// in CLIDATA, the field checks and marks, and the card's edit state. The widget binds its boxes
// to Text1 (box index as on the card) and the other inputs below, forwards its events here and
// shows the questions and messages that the calls return. Needs QtCore/QtSql only; used on the
// thread that owns the connection. Database errors throw DbError to the caller.
class CustomerCardLogic
{
public:
    // Field boxes of the card (index into Text1 and Bad_Field_Flags).
    enum Box {
        Box_Code = 0,
        Box_Name = 1,
        Box_Phone_First = 2, // telephone slots 0 to 7 are boxes 2 to 9
        Box_Phone_Last = 9,
        Box_EMail = 10,
        Box_Address = 11,
        Box_Path = 12,
        Box_Tax_Office = 13,
        Box_Tax_Number = 14,
        Box_Invoice_Address = 15,
        Box_Notes = 16,
        Box_Carried_Debit = 17,
        Box_Carried_Credit = 18,
        Box_Discount = 19,
        Box_Loyality = 20,
        Box_GL_Account = 21,
        Box_Count = 22,
    };
    static constexpr int kPhoneSlots = 8;
    static constexpr int kFlagCells = 33;
    static constexpr char kNoPreferredRegion[] = "NOPREFEREDREGION";
    static constexpr char kNoNumber[] = "NONUMBER";

    // Text colour of a box after its check: as it was, blue (passed) or red (failed).
    enum class Mark { None, Good, Bad };

    // What the card needs of the program: the telephone masks of the localisation profile,
    // preference 165, and the two services of other subsystems.
    struct Environment {
        QString Phone_Display_Mask;
        QStringList Phone_Valid_Masks;
        bool Address_Completion = false;
        QLocale Locale; // number formats of the boxes and the balance
        // The books' recomputation of one customer's totals, run inside the save's
        // transaction. Until the books are wired it is empty and the card routes code 21 for
        // the customer itself, as the recomputation does.
        std::function<void(Database&, long customer)> Update_Customer_Totals;
        // The main window's routing entry (event code, record, old and new status). Events of
        // a save go out after it is committed.
        std::function<void(int code, long record, int oldStatus, int newStatus)> Message_Routing;
        // Recounts the customers of the program's counters (after a save or a delete).
        std::function<void()> Refresh_Customer_Count;
        std::function<QDate()> Today = [] { return QDate::currentDate(); };
        // The localisation profile (units of the schedule lines); none shows "--".
        const ModuleLocalization::Localization* Profile = nullptr;
        // The application style whose order-status texts the history lists show.
        int Application_Style_Index = 0;
    };

    // What a save did: the sequence saved, whether it inserted the row (the host then hears
    // NewRecordAdded after LastRecordChanged), and the captions of boxes whose text was not
    // valid, so that their stored values were kept.
    struct Save_Outcome {
        long Sequence = 0;
        bool Inserted = false;
        QStringList Kept_Fields;
    };

    CustomerCardLogic(Database& db, Environment env);

    // ---- Card state --------------------------------------------------------------------
    int Edit_State = 0; // 0 cleared, 1 clean, 2 changed
    long Current_Sequence = 0;
    bool Region_Changed = false;
    std::array<int, kFlagCells> Bad_Field_Flags{}; // 0 good, 1 invalid number, 2 shared
    std::array<Mark, Box_Count> Marks{};
    QString SetPreferedRegion = QString::fromLatin1(kNoPreferredRegion);
    QString SetPreferedTelephone;
    // The schedule editor's save of the saved customer's lines, run inside the card's save
    // transaction so that both are kept or neither.
    std::function<void(long customer)> Save_Schedules;
    // The deposit grid of the "Gelişmiş" page, saved with the card; emptied whenever the card
    // loads or clears a customer.
    CarriedDepositsLogic Deposits;

    // ---- Inputs bound by the widget --------------------------------------------------------
    std::array<QString, Box_Count> Text1;
    bool Use_Invoice = false;         // "Tüzel Kişi (Şirket)"
    QString Default_Item = QStringLiteral("0000");
    QString Card_Type = QStringLiteral("00");
    QString Region_Code;              // the region selector's value
    double Lat = 0, Lon = 0;          // the location box

    // ---- Displays filled by loading ---------------------------------------------------------
    QString Balance_Text;
    quint32 Balance_Colour = 0xF0F0F0; // #RRGGBB
    QString Trend_Text;

    // ---- Record ---------------------------------------------------------------------------
    // Empties every input and display (the selectors keep their values); state 0. The
    // sequence stays: the delete relies on it.
    void Init_FormFields();
    // Shows one customer; false when no such row exists (the card then holds the preferred
    // region and number only). State 1.
    bool Load_Customer(long sequence);
    // Prepares a new card with a proposed code and, unless "NONUMBER", the number in slot 0.
    // A changed card is saved first, without asking; that save's outcome is returned.
    std::optional<Save_Outcome> Add_New_Customer(const QString& number = QString::fromLatin1(kNoNumber));
    // Saves the card under `sequence`, or under a new key when it is below 1: the row, its
    // numbers, the books' totals and, after a region change, today's open orders handed to the
    // region's courier; all in one transaction bracketed by journal operation 9999.
    Save_Outcome Save_Customer(long sequence);
    // Marks the card changed, unless it is cleared. A region selection also sets
    // Region_Changed.
    void Mark_Changed(bool regionSelected = false);
    // Undo after the operator agreed: reload the shown customer, or clear a new card.
    void Undo();

    // The refusal of a delete ("Müşteriye ait … bulundu." CRLF "Kayıt Silinemez!"), empty when
    // the customer has neither orders nor cash records.
    QString Delete_Refusal();
    // The question asked before a delete.
    QString Delete_Question() const;
    // Clears the card and deletes the customer with its numbers, periodic orders and carried
    // deposits in one transaction (calls stay as history). Returns the deleted sequence.
    long Delete_Customer();

    // ---- Telephone numbers ---------------------------------------------------------------------
    // Puts a number into the first empty slot, formatted; false with `message` when all eight
    // slots are taken (the number is then left to the caller, not dropped).
    bool Add_Phone_Number(const QString& number, QString* message = nullptr);
    // The number of a slot as stored: digits and "+" only, at most 25 characters.
    static QString Stored_Number(const QString& text);

    // ---- Checks when a box loses the focus --------------------------------------------------
    // Runs the check of box `box` and updates its text, mark and flag. For the code box a
    // failed test returns the question offering an automatic code.
    std::optional<QString> Check_Field(int box);
    // The answer Yes to that question: "M." and the next subscriber-code key.
    void Assign_Automatic_Code();
    // Any of the name and number boxes is shared with another customer: the duplicate
    // warning shows.
    bool Shows_Duplicate_Warning() const;
    // The stored text of the flags: 32 characters "0" or "1".
    QString Bad_Fields_Text() const;

    // Address completion of box 11 or 12 after a released key: the completed text and the
    // selection of the added part, or nothing.
    struct Completion {
        QString Text;
        int Selection_Start = 0;
        int Selection_Length = 255;
    };
    std::optional<Completion> Complete_Address(int box, const QString& typed);

    // ---- Formats ------------------------------------------------------------------------------
    // "M." and the key formatted "0000".
    static QString Proposed_Code(long key);
    // "#,##0.00;#,##0.00(A)" in the locale's separators.
    static QString Format_Balance(Money balance, const QLocale& locale);
    // #E0FFE0 below 0, #F0F0F0 at 0, #FFE0E0 above.
    static quint32 Balance_Colour_Of(Money balance);
    // The average ordering interval: the days as a quantity with two decimals, then " gün"
    // ("2,50 gün"), whatever the card's locale.
    static QString Format_Trend(double days);
    // "#,##0.00" in the locale's separators.
    static QString Format_Amount(Money amount, const QLocale& locale);
    // A typed amount in the locale's form or with "." or "," as decimal mark; nothing when it
    // is not a number.
    static std::optional<Money> Parse_Amount(const QString& text, const QLocale& locale);
    // The discount box: empty is 0; nothing when not a number or outside 0 to 100.
    static std::optional<int> Parse_Discount(const QString& text, const QLocale& locale);
    // Name folding of the shared-name test.
    static QString Fold_Name(const QString& name);
    // "lat , lon" with "." as decimal mark, empty unless both are above 0.
    static QString Location_Text(double lat, double lon);

    Database& db() { return m_db; }
    const Environment& environment() const { return m_env; }

private:
    void loadNumbers(long sequence);
    void writeNumbers(long sequence);
    bool nameShared(const QString& name);
    std::vector<long> reassignTodayOrders(long sequence, const QString& region);
    void setPhoneSlot(int slot, const QString& number);

    Database& m_db;
    Environment m_env;
    // The smallest sub-sequence of the stored numbers beyond the eight slots: rows from it on
    // are not shown, and a save leaves them alone.
    int m_firstHiddenSub = -1;
};
