#pragma once
// The master data the web ordering service keeps of this installation: the application type,
// the items with their pictures, and the customers with their telephone numbers. What went up
// is marked in ITM_Live_Status and CST_Live_Status, so that only changed records go again.
// Every request waits for its reply through the transport (one at a time, the message loop
// running); a request without reply leaves its records marked as changed. Database errors are
// logged under the routine's name and the routine goes on with its next statement. Used on
// the thread that owns the connection, after a successful login.

#include "Money.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

class Database;
class ZestroTransport;

namespace ZestroUploads {

// CST_Live_Status values.
inline constexpr int kCustomerAccepted = 64;
inline constexpr int kNumbersSent = 128;
// How many records go in one request, how many ids in one status statement.
inline constexpr int kCustomersPerRequest = 32;
inline constexpr int kNumbersPerRequest = 64;
inline constexpr int kItemsPerStatement = 65;
inline constexpr int kCustomersPerStatement = 16;

struct Context {
    Database* db = nullptr;
    ZestroTransport* transport = nullptr;
    qint32 Member = 0;               // the member number: sequence of service account 0
    int Application_Style_Index = 0; // preference 101
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    // The program log (place, text).
    std::function<void(const QString& place, const QString& text)> Log;
    // The sent list of the status screen (text, order or -1, customer text).
    std::function<void(const QString& text, long order, const QString& customer)> Set_List;
};

// Truncated toward zero to two decimals, with a point: 12.3456 → "12.34", 8 → "8.00".
QString Two_Decimal(Money value);

// ---- requests ----

QString Api_Type_Request(qint32 member, int applicationStyleIndex);
QString Clear_Items_Request(qint32 member);

struct Item_Row {
    qint32 Sequence = 0;
    QString Category, Barcode, User_Code, Description, Deposit_Type;
    double Vat_Ratio = 0;
    bool Vat_Included = false;
    Money Prices[6];
    QString External_Codes[4]; // token types 11 to 14
    QString Category_Code, Category_User_Code, Category_Description;
};
// One LDYITM request; every text value cleaned, external codes cut to 16 characters.
QString Item_Request(qint32 member, const Item_Row& item);
// The ITEMIMAGEASSET request as its hex body: the picture's bytes go as they are stored.
QByteArray Picture_Body(qint32 member, qint32 item, const QByteArray& picture);

struct Customer_Row {
    qint32 Sequence = 0;
    QString Subscriber_Code, Name, EMail, Address, Path;
    QString Price_Range; // empty without a region
    int Discount_Ratio = 0;
    Money Debit, Credit;
    int Card_Type = 0;
    qint32 Last_Item = 0;      // 0: no recent single-line order
    double Last_Quantity = 0;
};
// One LDYCST record with its separator line.
QString Customer_Record(qint32 member, const Customer_Row& customer);
// One LDYCLI record with its separator line.
QString Number_Record(qint32 member, qint32 customer, int subSequence, const QString& number);

// ---- the uploads ----

// SETAPITYPE; the reply is not examined.
void SetApiType(const Context& ctx);
// CLRITM; true when the service cleared its item list.
bool ClearItemRecords(const Context& ctx);

struct Items_Result {
    bool Changed = false;  // some active item was marked as changed
    bool Cleared = false;
    int Sent = 0;
    int Accepted = 0;
    int Refused_Replies = 0; // replies naming no plain item id (logged)
    int Status_Statements = 0;
    int Pictures = 0;
};
// When an active item changed: clear the service's list, then every active item of a console
// category and every picture.
Items_Result UploadItemRecords(const Context& ctx);
// Every active item of a console category, one request each; the accepted ones are marked 1.
Items_Result UploadItems(const Context& ctx);
// Every stored small picture, passive items' too; returns how many went.
int PrepareImageAssets(const Context& ctx);

struct Statuses_Result {
    int Customers = 0;    // ids taken from the reply
    int Refused = 0;      // "CSEQ=" lines whose id is not a plain number (logged)
    int Statements = 0;
};
// Stores `status` for the customers the reply lists ("CSEQ=" lines ended by a carriage return;
// the text after the last one is not read), in statements of at most 16 bound ids; service
// numbers above 2,000,000,000 are translated to the local customer. With 128 every listed
// customer adds a line to the sent list.
Statuses_Result Set_Customer_Live_Statuses(const Context& ctx, const QString& reply, int status);

struct Customers_Result {
    int Customers = 0;
    int Customer_Requests = 0;
    int Numbers = 0;
    int Number_Requests = 0;
    Statuses_Result Accepted;  // status 64
    Statuses_Result Completed; // status 128
};
// The changed ordinary customers in requests of 32, then the numbers of the accepted ones in
// requests of 64.
Customers_Result UploadCustomersRecords(const Context& ctx);

// The login's uploads: application type, items and, in `migrateMode`, customers.
struct Login_Uploads_Result {
    Items_Result Items;
    Customers_Result Customers;
};
Login_Uploads_Result Run_Upload_Step(const Context& ctx, bool migrateMode);

} // namespace ZestroUploads
