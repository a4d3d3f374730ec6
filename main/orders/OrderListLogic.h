#pragma once

#include "ModuleLocalization.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <functional>
#include <vector>

class Database;
class DbError;
class DbError;
class QSqlQuery;
class SqlDialect;

// The order list apart from its window: the statement of each list type, the rows with their
// column texts, the count limit and its label, and the rows' upkeep while the editor saves and
// deletes. QtCore/QtSql only; used on the connection's thread. Every value that comes from the
// operator (search text, caller number, dates, keys) is bound; search patterns are escaped and
// compared in Turkish upper case on both engines.
class OrderListLogic
{
public:
    enum List_Type {
        Last_Hour = 0,
        Last_4_Hours = 1,
        Today = 2,
        Last_2_Days = 3,
        Last_7_Days = 4,
        Last_30_Days = 5,
        Text_Search = 99,
        Advanced_Search = 101,
        List_All = 102,
        Locate_Order = 201,
    };
    // List kinds: by order time, or by promised delivery time.
    static constexpr int kOrderTimeList = 0;
    static constexpr int kTargetTimeList = 1;
    // An advanced search counting more joined rows than this shows only kShownLimit rows; a
    // text search shows kShownLimit rows when it finds more.
    static constexpr int kCountLimit = 300;
    static constexpr int kShownLimit = 200;
    static constexpr int kColumnCount = 10;
    // The customer's name takes the width that the other columns, sized to their texts, leave.
    static constexpr int kCustomerColumn = 4;
    // The editor's request to open the advanced search instead of a search term.
    static const QString kAdvancedSearchRequest;

    // The advanced search's criteria, in panel order; only the ticked ones count.
    struct Criteria {
        enum Index { Action_Date, Target_Date, Customer, Courier, Caller_Number, Order_Type, Order_Status, Count };
        std::array<bool, Count> Use{};
        QDate Action_From, Action_To, Target_From, Target_To;
        long Customer_Sequence = 0;
        long Courier_Sequence = 0;
        QString Caller_Id;
        int Type = 0;
        int Status = 0;
        bool any() const;
    };

    // A condition to add after "WHERE ORH_Sequence > 0" with its values.
    struct Condition {
        QString sql;
        QVariantList binds;
    };

    struct Row {
        long Order = 0;
        int Status = 0;
        std::array<QString, kColumnCount> Texts;
    };

    struct Environment {
        Database* Db = nullptr;
        const ModuleLocalization::Localization* Profile = nullptr; // status texts, telephone mask
        int Application_Style_Index = 0;
        bool Scan_Pieces = false;
        bool MassDispatch_Mode = false;
        std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
        // One log line per failing step (place, number, text).
        std::function<void(const QString&, long, const QString&)> Log;
    };

    explicit OrderListLogic(Environment env);

    // ---- Statements ---------------------------------------------------------------------------
    // The columns and joins that every list reads, ending with "WHERE ORH_Sequence > 0 ".
    static QString List_Source();
    static QString List_Columns();
    // The condition of a time-window list type (0 to 5) or of a located order's day (201) for
    // list kind `kind`, day `day` and the clock `now`. Windows that cross midnight are
    // bracketed whole, so that further conditions apply to both days.
    static Condition Window_Condition(int listType, int kind, const QDate& day, const QDateTime& now,
                                      const SqlDialect& dialect);
    // The orders whose customer name, delivery address, address note, courier name, caller
    // number or region holds `term` (Turkish letters without regard to case, "%" and "_" as
    // typed): at most `limit` of the newest (all when negative). A term of three letters or
    // more is looked up in the folded-text indexes, a shorter one scans the orders from the
    // newest until the limit is reached.
    static Condition Text_Condition(const QString& term, const SqlDialect& dialect, int limit);
    static Condition Advanced_Condition(const Criteria& criteria, const SqlDialect& dialect);

    // ---- Lists -------------------------------------------------------------------------------
    struct Prepared {
        bool Reloaded = false; // false: the rows stayed (a located order already listed)
        int Selected = -1;     // row made current and loaded; -1 when the list is empty
    };
    // Fills the rows; invalid dates mean today, a located order of 0 or below none. Failing
    // steps are logged and skipped; a failing list statement leaves the list empty.
    Prepared Prepare_Order_List(int listType, QDate day = {}, QDate secondDate = {}, long located = -1);
    // Sets the list kind; true when a list was prepared before and should be prepared again
    // (Rerun_Last_Request does that).
    bool Select_Order_List_Type(int kind);
    Prepared Rerun_Last_Request();

    void Set_Search_Term(const QString& term) { m_term = term; }
    QString Search_Term() const { return m_term; }
    void Set_Criteria(const Criteria& criteria) { m_criteria = criteria; }
    const Criteria& criteria() const { return m_criteria; }

    int List_Kind() const { return m_kind; }
    bool List_Prepared() const { return m_prepared; }
    int Last_List_Type() const { return m_lastType; }
    const std::vector<Row>& rows() const { return m_rows; }
    int Current_Row() const { return m_current; }
    int Loaded_Row() const { return m_loaded; }
    void Set_Current_Row(int row) { m_current = row; }
    void Set_Loaded_Row(int row) { m_loaded = row; }
    // The row of an order (the last one carrying it), -1 when not listed.
    int Row_Of(long order) const;

    // The record-count label and whether it is the blue "list all" link.
    QString Count_Label() const { return m_label; }
    // True when the last list could not be read; the label then says so, and the detail why.
    bool Count_Label_Is_Failure() const { return m_failed; }
    QString Count_Label_Detail() const { return m_labelDetail; }
    // A read for the list or the order it shows failed: logged, and the label says why.
    void Read_Failed(const DbError& e);
    bool Count_Label_Is_Link() const { return m_labelLink; }
    // `limited`: more rows were found than shown; `counted` is their number, or negative when
    // the search stopped without counting them ("200+").
    static QString Count_Label_Text(int shown, int counted, bool limited);

    // ---- Keeping the rows in step ------------------------------------------------------------
    // Rereads one row; false when the order no longer exists (the row stays as it was).
    bool Refresh_Order_Node(int row);
    // Adds a row for a new order (sorted in when sorting is on); its position, -1 when the
    // order cannot be read.
    int Add_Order_Node(long order);
    // Removes a row; the neighbour that becomes current and loaded (the row after it, else the
    // row before it), -1 when none is left. The count label stays as it was.
    int Remove_Order_Node(int row);
    // Rereads the row of an order when it is listed; its position or -1.
    int Update_Single_Order_Node_With_Sequence(long order);

    // ---- Sorting -----------------------------------------------------------------------------
    // A header click: sorting on; the same column flips the direction, another one becomes the
    // key with the current direction. The current and loaded rows follow their orders.
    void Sort_By_Column(int column);
    bool Sorting() const { return m_sorting; }
    int Sort_Column() const { return m_sortColumn; }
    bool Sort_Descending() const { return m_sortDescending; }

    // ---- Texts -------------------------------------------------------------------------------
    // The time column: "Bugün-" or the short date, three blanks, "hh:mm".
    static QString Time_Text(const QDate& date, int hour, int minute, const QDate& today);
    // Header texts of the ten columns for a list kind and the two settings.
    static std::array<QString, kColumnCount> Column_Headers(int kind, bool scanPieces);
    // Which columns show: the dispatch group only in dispatch-group mode.
    static std::array<bool, kColumnCount> Columns_Shown(bool massDispatchMode);
    static QString List_Label(int kind);

private:
    // The count said after a row joined or left the list.
    void Recount_Label();
    struct Request {
        int type = Last_Hour;
        QDate day;
        QDate second;
        long located = -1;
    };
    Row Fill_Order_Node(const QSqlQuery& q, const QDate& today) const;
    bool Read_Row(long order, Row& row);
    void Log(const QString& text);
    void Sort_Rows();
    int Sorted_Position(const Row& row) const;
    bool Row_Less(const Row& a, const Row& b) const;

    Environment m_env;
    int m_kind = kOrderTimeList;
    bool m_prepared = false;
    Request m_last;
    int m_lastType = -1;
    QString m_term;
    Criteria m_criteria;
    // The last search counted against the limit: 99 with its term or 101 with its criteria.
    int m_limitedType = -1;
    QString m_limitedTerm;
    Criteria m_limitedCriteria;

    std::vector<Row> m_rows;
    int m_current = -1;
    int m_loaded = -1;
    QString m_label;
    QString m_labelDetail;
    bool m_failed = false;
    bool m_labelLink = false;
    bool m_sorting = false;
    int m_sortColumn = 0;
    bool m_sortDescending = false;
};
