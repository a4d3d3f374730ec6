/*
 * Reads customer accounts from XML, decides what an import would do with each one, and writes the
 * result to the customer and phone number tables. Data passes from Read_Xml through Plan to
 * Import_Records, whose two list arguments match by index. The plan is made outside the
 * transaction, so Import_Records looks up new codes and stored keys again before it relies on
 * them. Customers are written first and phone numbers second, because a number is stored under its
 * customer's key.
 */
#include "FormImport2Logic.h"

#include "BoundedXmlReader.h"
#include "Database.h"
#include "FormImport1Logic.h"
#include "ModuleGeneral.h"
#include "ModuleSequencer.h"
#include "SchemaCatalogue.h"

#include <QHash>
#include <QSet>

namespace {

// Used by Plan to find the key of a stored customer and by Import_Records to see whether a new
// code has appeared since, so both compare codes in the same way.
const QString kAccountCodeLookup = QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Subscriber_Code = ?");

// Enough for any real export; a file that expands further is refused as unreadable.
constexpr int kEntityExpansionLimit = 4096;

} // namespace

FormImport2Logic::FormImport2Logic(Database& db, std::function<void()> beforeWrite)
    : m_db(db), m_beforeWrite(std::move(beforeWrite))
{
}

// Serves both as the preview's column headings and as Read_Xml's filter for elements worth
// keeping. The order has to match Texts, or values would appear under the wrong heading.
// ACCOUNT_TYPE is absent because it only selects accounts and is not shown.
const QStringList& FormImport2Logic::Element_Names()
{
    static const QStringList names{QStringLiteral("CODE"),          QStringLiteral("TITLE"),     QStringLiteral("ADDRESS1"),
                                   QStringLiteral("ADDRESS2"),      QStringLiteral("DISTRICT_CODE"), QStringLiteral("TOWN_CODE"),
                                   QStringLiteral("CITY_CODE"),     QStringLiteral("TELEPHONE1"), QStringLiteral("TELEPHONE2"),
                                   QStringLiteral("E_MAIL")};
    return names;
}

QStringList FormImport2Logic::Texts(const Account& a)
{
    return {a.code, a.title, a.address1, a.address2, a.district, a.town, a.city, a.phone1, a.phone2, a.email};
}

// Hands the bytes to the device overload, so both forms apply the same rules and limits.
std::optional<QList<FormImport2Logic::Account>> FormImport2Logic::Read_Xml(const QByteArray& bytes,
                                                                          ImportLimits::Refusal* refusal)
{
    return ImportLimits::From_Bytes(bytes, [refusal](QIODevice& device) { return Read_Xml(device, refusal); });
}

std::optional<QList<FormImport2Logic::Account>> FormImport2Logic::Read_Xml(QIODevice& device, ImportLimits::Refusal* refusal)
{
    using Refusal = ImportLimits::Refusal;
    // Cleared first, so after a nullopt the caller can tell a bound that was passed from a file
    // that is simply unreadable, which leaves the value at None.
    if (refusal)
        *refusal = Refusal::None;
    BoundedXmlReader r(&device);
    r.setEntityExpansionLimit(kEntityExpansionLimit);
    const auto refused = [&](Refusal why) -> std::optional<QList<Account>> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    // A reader's own refusal has its reason; any other error is an unreadable file.
    const auto refusedBy = [&](const BoundedXmlReader& reader) -> std::optional<QList<Account>> {
        if (reader.tooManyAttributes())
            return refused(Refusal::Too_Many_Attributes);
        return reader.tooDeep() ? refused(Refusal::Too_Deep) : std::nullopt;
    };
    // A wrong root is no reader error, so refusedBy normally returns nullopt with the refusal
    // still None.
    if (!r.readNextStartElement() || r.name() != QLatin1String("AR_APS"))
        return refusedBy(r);
    QList<Account> accounts;
    // The outer loop visits the root's children and the inner loop the fields of one child.
    // readNextStartElement returns false at the parent's end tag and also on an error, so the
    // error has to be tested separately after the inner loop.
    while (r.readNextStartElement()) {
        QHash<QString, QString> texts;
        while (r.readNextStartElement()) {
            const QString name = r.name().toString();
            // The first element of a name counts; elements the import does not use are skipped unread.
            if (texts.contains(name) || (name != QLatin1String("ACCOUNT_TYPE") && !Element_Names().contains(name))) {
                // Consumes the whole subtree. Without it the next call would step into the skipped
                // element and could take a nested CODE for the account's own.
                r.skipCurrentElement();
                continue;
            }
            texts.insert(name, r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
        }
        // Stops before a half-read account is added. The checks after the loop then turn the error
        // into a refusal.
        if (r.hasError())
            break;
        // Tested before the record limit, so accounts of other types do not count towards it. An
        // account with no ACCOUNT_TYPE is skipped too.
        if (texts.value(QStringLiteral("ACCOUNT_TYPE")) != QLatin1String("3"))
            continue;
        if (accounts.size() >= ImportLimits::kMaxRecords)
            return refused(Refusal::Too_Large);
        auto t = [&](const char* name) { return texts.value(QString::fromLatin1(name)); };
        // The values are assigned by position and must follow the declaration order of Account's
        // fields. An element missing from the file gives an empty text.
        accounts << Account{t("CODE"),       t("TITLE"),     t("ADDRESS1"),   t("ADDRESS2"),   t("DISTRICT_CODE"),
                            t("TOWN_CODE"), t("CITY_CODE"), t("TELEPHONE1"), t("TELEPHONE2"), t("E_MAIL")};
    }
    // Whatever follows the root must still be well formed.
    while (!r.atEnd() && !r.hasError())
        r.readNext();
    if (r.hasError())
        return refusedBy(r);
    return accounts;
}

// Returns one entry per account, in the same order. Only new codes can become duplicates: if a
// code not yet stored occurs in rows 2 and 5, row 2 adds it and row 5 is left out. Rows that
// repeat a stored code all keep its key, so each updates that customer and the last one decides
// the final texts.
QList<FormImport2Logic::Planned> FormImport2Logic::Plan(const QList<Account>& accounts)
{
    QList<Planned> plan;
    QSet<QString> newCodes;
    for (const Account& a : accounts) {
        Planned p;
        const QVariant key = m_db.scalar(kAccountCodeLookup, {a.code});
        if (key.isValid() && !key.isNull())
            p.key = long(key.toLongLong());
        else if (newCodes.contains(a.code))
            p.duplicate = true;
        else
            newCodes.insert(a.code);
        const std::pair<QString, const char*> stored[] = {{QStringLiteral("CODE"), "CST_Subscriber_Code"},
                                                           {QStringLiteral("TITLE"), "CST_Name"},
                                                           {QStringLiteral("E_MAIL"), "CST_EMail_Address"},
                                                           {QStringLiteral("Adres"), "CST_Distinc_Address"}};
        const QString texts[] = {a.code, a.title, a.email, Address(a)};
        // Stops at the first text that does not fit, so the message names one field. The address
        // is measured as joined, including its four separators: five parts of 10 characters make
        // 54. A column without a known positive width is not checked.
        for (int i = 0; i < 4 && p.tooLong.isEmpty(); ++i) {
            const Schema::ColumnDef* def = Schema::findColumn("CUSTOMERS", stored[i].second);
            if (def && def->width > 0 && texts[i].size() > def->width) {
                p.tooLong = stored[i].first;
                p.limit = def->width;
            }
        }
        plan << p;
    }
    return plan;
}

QString FormImport2Logic::Address(const Account& a)
{
    return a.address1 + QLatin1Char(' ') + a.address2 + QLatin1Char('/') + a.district + QLatin1Char('/') + a.town
           + QLatin1Char('/') + a.city;
}

// Runs the optional callback just before each customer or number statement. It is called inside
// Import_Records' try block, so a DbError thrown by the callback ends the import like a failed
// statement.
void FormImport2Logic::write()
{
    if (m_beforeWrite)
        m_beforeWrite();
}

FormImport2Logic::Import_Result FormImport2Logic::Import_Records(const QList<Account>& accounts, const QList<Planned>& plan)
{
    Import_Result result;
    try {
        TransactionScope tx(m_db, QStringLiteral("CUSTOMER_IMPORT"));
        // Checks every new code before the first write, so one conflict stops the whole import
        // while nothing has been changed.
        for (qsizetype i = 0; i < accounts.size(); ++i)
            if (plan.value(i).key == 0 && !plan.value(i).leftOut() && m_db.exists(kAccountCodeLookup, {accounts[i].code})) {
                result.failure = Import_Failure::Code_Exists;
                result.code = accounts[i].code;
                return result;
            }
        const QString region = FormImport1Logic::Import_Region(m_db);

        QList<long> keys;
        for (qsizetype i = 0; i < accounts.size(); ++i) {
            const Account& a = accounts[i];
            const Planned p = plan.value(i);
            if (p.leftOut()) {
                // Keeps keys aligned with accounts. The phone loop reads keys[i] and skips the
                // same left-out rows, so this 0 is not used as a customer key.
                keys << 0;
                continue;
            }
            const long key = p.key != 0 ? p.key : ModuleSequencer::Get_Sequence(m_db, QStringLiteral("CST_Sequence"));
            keys << key;
            // A freshly drawn key normally has no row and leads to the insert. A planned key whose
            // customer was deleted since the preview also goes there and is inserted again under
            // its old key.
            if (m_db.exists(QStringLiteral("SELECT 1 FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(key)})) {
                write();
                m_db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = ?, CST_Name = ?, CST_EMail_Address = ?, "
                                            "CST_Distinc_Address = ? WHERE CST_Sequence = ?"),
                             {a.code, a.title, a.email, Address(a), qlonglong(key)});
                ++result.updated;
            } else {
                FormImport1Logic::New_Customer c;
                c.code = a.code;
                c.name = a.title;
                c.email = a.email;
                c.address = Address(a);
                write();
                FormImport1Logic::Insert_Customer(m_db, key, region, c);
                ++result.added;
            }
        }

        for (qsizetype i = 0; i < accounts.size(); ++i) {
            if (plan.value(i).leftOut())
                continue;
            for (const QString& raw : {accounts[i].phone1, accounts[i].phone2}) {
                const QString number = ModuleGeneral::Normalize_Phone_Number(raw);
                if (number.isEmpty()
                    || m_db.exists(QStringLiteral("SELECT 1 FROM CLIDATA WHERE CLI_Customer_Sequence = ? AND CLI_Phone_Number = ?"),
                                   {qlonglong(keys[i]), number}))
                    continue;
                const QVariant max = m_db.scalar(QStringLiteral("SELECT MAX(CLI_Sub_Sequence) FROM CLIDATA WHERE CLI_Customer_Sequence = ?"),
                                                 {qlonglong(keys[i])});
                // The next slot follows the highest one in use, and gaps below it are not filled.
                // If the highest is 6, the first new number takes 7 and a second one gets 8, which
                // equals kSlots and is reported as refused.
                const int next = max.isValid() && !max.isNull() ? max.toInt() + 1 : 0;
                if (next >= kSlots) {
                    result.refused << accounts[i].code + QStringLiteral(": ") + number;
                    continue;
                }
                write();
                FormImport1Logic::Insert_Number(m_db, keys[i], next, number);
            }
        }
        tx.commit();
    } catch (const DbError& e) {
        // Drops the counts and refused numbers gathered so far, so a failed import does not report
        // rows as added or updated.
        result = {};
        result.failure = Import_Failure::Database;
        result.detail = e.message();
    }
    return result;
}
