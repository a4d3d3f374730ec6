#pragma once

#include "Intake.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class CustomerCardLogic;

// The unknown-number window FormDefineNumber apart from its widgets: which choices it offers
// for a stored call, and the three ways of giving the call to a customer. QtCore/QtSql only;
// database errors throw DbError to the window.
class DefineNumberLogic
{
public:
    enum Kind { Empty = -1, Existing_Customer = 0, New_Customer = 1, Do_Not_Save = 2, Common_Customer = 9 };

    struct Entry {
        QString Title;
        QString Subtitle;
        int Kind = Empty;
        long Sequence = -1;
    };

    // What the window needs of the program besides the intake.
    struct Host {
        // Formats a number for display (the profile's mask).
        std::function<QString(const QString&)> Format_Number;
        // The order list is in edit mode: closing then rebuilds neither list.
        std::function<bool()> Order_List_In_Edit_Mode;
        // Rebuilds the call list of today; refreshes the order list.
        std::function<void()> Build_CallList;
        std::function<void()> Prepare_Order_List;
    };

    DefineNumberLogic(ModuleCallManuplate::Intake& intake, Host host);

    // Reads the call and fills caption, headings and choices. A number held by several
    // customers lists every one of them.
    void Set_Parameter(long call, int slot, bool commonNumber);

    // Adds the call's number to an existing customer (through the card's number rule: a ninth
    // number is refused with the card's message, returned here) and gives the call to the
    // customer. Nothing happens for a customer of 0 or less (nullopt, not bound).
    std::optional<QString> Add_To_Existing(long customer, CustomerCardLogic& card);
    // After the card saved a new customer: gives the call to it.
    void Bind_New_Customer(long customer);
    // A customer of the common-number list was chosen.
    void Choose_Common(long customer);
    // The window closes (any way): lists refreshed, routing 1 unless bound, slot freed.
    void Close();

    long Call = 0;
    int Slot = -1;
    bool Common_Number = false;
    QString Number; // as stored in the call
    QString Formatted_Number;
    QString Caption = QStringLiteral("Bilinmeyen Numara");
    QString Heading;
    QString Explanation;
    std::vector<Entry> Entries;
    bool Order_Attached = false;
    bool Call_Bound = false;
    bool Closed = false;

private:
    ModuleCallManuplate::Intake& m_intake;
    Host m_host;
};
