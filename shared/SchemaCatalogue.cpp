// The table layouts of the database, column by column in their stored order.
#include "SchemaCatalogue.h"

namespace Schema {

namespace {

using T = ColType;

// A row gives the name, the type, a width, a flag and a note on the type. The width is above 0 on
// the VarChar rows and 0 on the others. The flag is true on exactly the columns that the table's
// key array names, so change the two together. Row order is the stored order: an exact comparison
// goes position by position, and a column inserted in the middle shifts those after it.
const ColumnDef kCALLSColumns[] = {
    {"CAL_Sequence", T::Int, 0, true, ""},
    {"CAL_Year", T::SmallInt, 0, false, ""},
    {"CAL_Month", T::SmallInt, 0, false, ""},
    {"CAL_Day", T::SmallInt, 0, false, ""},
    {"CAL_Hour", T::SmallInt, 0, false, ""},
    {"CAL_Minute", T::SmallInt, 0, false, ""},
    {"CAL_Telekom_ID", T::VarChar, 50, false, ""},
    {"CAL_Valid_Date", T::DateTime, 0, false, ""},
    {"CAL_Order_Sequence", T::Int, 0, false, ""},
    {"CAL_Caller_Customer", T::Int, 0, false, ""},
    {"CAL_New_Added", T::Bool, 0, false, ""},
    {"CAL_Port_Number", T::VarChar, 1, false, "CHAR(1)"},
    {"CAL_Call_Type", T::SmallInt, 0, false, "INT"},
    {"CAL_Operator", T::Int, 0, false, "INT"},
    {"CAL_Terminal", T::VarChar, 64, false, "CHAR(64)"},
    {"CAL_Device_Serial", T::VarChar, 64, false, "CHAR(16), then NVARCHAR(64) by the width check"},
    {"CAL_IVR_Encoded_Items", T::VarChar, 64, false, "VARCHAR(64)"},
    {"CAL_Unique_Id", T::VarChar, 40, false, "VARCHAR(40)"},
    {"CAL_Last_Event", T::VarChar, 8, false, "VARCHAR(8)"},
    {"CAL_Duration", T::Int, 0, false, "INT"},
};
// Key columns are given by name, in key order. They are plain strings, so the compiler does not
// notice a name that matches no column above; a renamed column has to be changed here and in the
// index arrays too.
const char* const kCALLSKey[] = {"CAL_Sequence"};
const char* const kCALLSIdx0[] = {"CAL_Terminal"};
const char* const kCALLSIdx1[] = {"CAL_Unique_Id"};
const char* const kCALLSIdx2[] = {"CAL_Caller_Customer"};
const char* const kCALLSIdx3[] = {"CAL_Order_Sequence"};
// The order goes from year down to minute, so a search on year, or on year and month, can use the
// leading part of the index. A search on the hour alone cannot, as the hour comes fourth.
const char* const kCALLSIdx4[] = {"CAL_Year", "CAL_Month", "CAL_Day", "CAL_Hour", "CAL_Minute"};
const char* const kCALLSIdx5[] = {"CAL_Valid_Date"};
const char* const kCALLSIdx6[] = {"CAL_Call_Type"};
// A row pairs an index name with its column array by hand; the number in the array's name is the
// only guide. compareWithCatalogue looks at the name and the columns, not at the third field, so a
// change in that field alone is not reported as a difference.
const IndexDef kCALLSIndexes[] = {
    {"IDX_CAL_Terminal", kCALLSIdx0, true},
    {"IDX_CAL_Unique_Id", kCALLSIdx1, true},
    {"IDX_CAL_Caller_Customer", kCALLSIdx2, false},
    {"IDX_CAL_Order_Sequence", kCALLSIdx3, false},
    {"IDX_CAL_Date_Time", kCALLSIdx4, false},
    {"IDX_CAL_Valid_Date", kCALLSIdx5, false},
    {"IDX_CAL_Call_Type", kCALLSIdx6, false},
};

// The key has two parts, so one customer may have several phone rows, told apart by
// CLI_Sub_Sequence. Nothing in the key stops the same number from appearing under two customers: a
// lookup by number has to expect more than one row.
const ColumnDef kCLIDATAColumns[] = {
    {"CLI_Customer_Sequence", T::Int, 0, true, ""},
    {"CLI_Sub_Sequence", T::SmallInt, 0, true, ""},
    {"CLI_Phone_Number", T::VarChar, 32, false, "NVARCHAR(32) by the width check"},
    {"CLI_Flag_IVR", T::Bool, 0, false, "BIT"},
};
const char* const kCLIDATAKey[] = {"CLI_Customer_Sequence", "CLI_Sub_Sequence"};
// This column already leads the primary key. The index is still part of the layout: a database
// without IDX_CLI_Customer_Sequence shows up as an index difference.
const char* const kCLIDATAIdx0[] = {"CLI_Customer_Sequence"};
// The key starts with the customer, so it is no help in finding a customer from a number; this
// index serves that direction.
const char* const kCLIDATAIdx1[] = {"CLI_Phone_Number"};
const IndexDef kCLIDATAIndexes[] = {
    {"IDX_CLI_Customer_Sequence", kCLIDATAIdx0, true},
    {"IDX_CLI_Phone_Number", kCLIDATAIdx1, false},
};

// The width field is 255 in the three text columns while their notes speak of CHAR(16), CHAR(1)
// and CHAR(25). The note is no second statement of the width, so do not copy one into the other.
const ColumnDef kPORTDEFSColumns[] = {
    {"PDF_Sequence", T::Int, 0, true, "INT"},
    {"PDF_Device_Serial", T::VarChar, 255, false, "CHAR(16)"},
    {"PDF_Port_Number", T::VarChar, 255, false, "CHAR(1)"},
    {"PDF_Synonim", T::VarChar, 255, false, "CHAR(25)"},
};
const char* const kPORTDEFSKey[] = {"PDF_Sequence"};

// CST_Region_Code has the width of RGN_Code, 255, so a region code fits whole. Debit and credit
// stand in separate Money columns, once as totals and once as carried amounts, and there is no
// column for a balance: a reader has to work it out from the pairs.
const ColumnDef kCUSTOMERSColumns[] = {
    {"CST_Sequence", T::Int, 0, true, ""},
    {"CST_Subscriber_Code", T::VarChar, 50, false, ""},
    {"CST_Region_Code", T::VarChar, 255, false, ""},
    {"CST_Name", T::VarChar, 255, false, ""},
    {"CST_EMail_Address", T::VarChar, 100, false, ""},
    {"CST_Tax_Office", T::VarChar, 25, false, ""},
    {"CST_Tax_Number", T::VarChar, 25, false, ""},
    {"CST_Invoice_Address", T::VarChar, 255, false, ""},
    {"CST_Use_Invoice", T::Bool, 0, false, ""},
    {"CST_Distinc_Address", T::VarChar, 255, false, ""},
    {"CST_Path_Defination", T::VarChar, 255, false, ""},
    {"CST_Total_Debit", T::Money, 0, false, ""},
    {"CST_Total_Credit", T::Money, 0, false, ""},
    {"CST_Notes", T::Text, 0, false, ""},
    {"CST_Last_Action_Date", T::DateTime, 0, false, "DATETIME"},
    {"CST_Record_Type", T::SmallInt, 0, false, "INT"},
    {"CST_TV_Price_Rank", T::SmallInt, 0, false, "INT"},
    {"CST_Common_Sequence", T::Int, 0, false, "INT"},
    {"CST_Table_Code", T::VarChar, 255, false, "CHAR(255)"},
    {"CST_Lat", T::Double, 0, false, "FLOAT"},
    {"CST_Lon", T::Double, 0, false, "FLOAT"},
    {"CST_Carried_Debit", T::Money, 0, false, "MONEY"},
    {"CST_Carried_Credit", T::Money, 0, false, "MONEY"},
    {"CST_Avg_Ordering_Trend", T::Double, 0, false, "FLOAT"},
    {"CST_Default_Item", T::Int, 0, false, "INT"},
    {"CST_Bad_Fields", T::VarChar, 32, false, "VARCHAR(32)"},
    {"CST_Discount_Ratio_1", T::SmallInt, 0, false, "TINYINT"},
    {"CST_Live_Status", T::Int, 0, false, "INT"},
    {"CST_LoyalityId", T::VarChar, 20, false, "VARCHAR(20)"},
    {"CST_GL_Account", T::VarChar, 24, false, "VARCHAR(24)"},
    {"CST_Card_Type", T::SmallInt, 0, false, "SMALLINT"},
};
const char* const kCUSTOMERSKey[] = {"CST_Sequence"};
// The width of CST_LoyalityId, 20, is also that of ORH_LoyalityId in ORDERS_H. Widen both
// together, or a value that fits one may not fit the other.
const char* const kCUSTOMERSIdx0[] = {"CST_LoyalityId"};
const char* const kCUSTOMERSIdx1[] = {"CST_Subscriber_Code"};
const char* const kCUSTOMERSIdx2[] = {"CST_Region_Code"};
const char* const kCUSTOMERSIdx3[] = {"CST_Name"};
const char* const kCUSTOMERSIdx4[] = {"CST_Distinc_Address"};
const char* const kCUSTOMERSIdx5[] = {"CST_Path_Defination"};
const char* const kCUSTOMERSIdx6[] = {"CST_Last_Action_Date"};
const char* const kCUSTOMERSIdx7[] = {"CST_Record_Type"};
const char* const kCUSTOMERSIdx8[] = {"CST_Common_Sequence"};
const char* const kCUSTOMERSIdx9[] = {"CST_Table_Code"};
// The place of a row in this list carries no meaning for a comparison, which sorts both sides
// first. The spelling of a name does: "Loyality" and "Distinc" are what existing databases hold,
// and a corrected name would be reported as a difference.
const IndexDef kCUSTOMERSIndexes[] = {
    {"IDX_CST_LoyalityId", kCUSTOMERSIdx0, true},
    {"IDX_CST_Subscriber_Code", kCUSTOMERSIdx1, false},
    {"IDX_CST_Region_Code", kCUSTOMERSIdx2, false},
    {"IDX_CST_Name", kCUSTOMERSIdx3, false},
    {"IDX_CST_Distinc_Address", kCUSTOMERSIdx4, false},
    {"IDX_CST_Path_Defination", kCUSTOMERSIdx5, false},
    {"IDX_CST_Last_Action_Date", kCUSTOMERSIdx6, false},
    {"IDX_CST_Record_Type", kCUSTOMERSIdx7, false},
    {"IDX_CST_Common_Sequence", kCUSTOMERSIdx8, false},
    {"IDX_CST_Table_Code", kCUSTOMERSIdx9, false},
};

// Further addresses of a customer, numbered by CEA_Ext_Sequence. There is no separate index,
// because the key starts with the customer and so already finds one customer's rows together.
const ColumnDef kCSTEXTADDRColumns[] = {
    {"CEA_Cst_Sequence", T::Int, 0, true, "INT"},
    {"CEA_Ext_Sequence", T::SmallInt, 0, true, "SMALLINT"},
    {"CEA_Address", T::VarChar, 255, false, "VARCHAR(255)"},
    {"CEA_Addr_Desc", T::VarChar, 255, false, "VARCHAR(255)"},
};
const char* const kCSTEXTADDRKey[] = {"CEA_Cst_Sequence", "CEA_Ext_Sequence"};

// The pair of customer and item is the key, so there is one row for each pair. A second deposit of
// the same item has to update that row; a second insert with the same pair is refused.
const ColumnDef kIDEPOSITSColumns[] = {
    {"IDP_Customer_Sequence", T::Int, 0, true, "INT"},
    {"IDP_Item_Sequence", T::Int, 0, true, "INT"},
    {"IDP_Carried_Deposit", T::Double, 0, false, "FLOAT"},
    {"IDP_Sold_Deposit", T::Double, 0, false, "FLOAT"},
};
const char* const kIDEPOSITSKey[] = {"IDP_Customer_Sequence", "IDP_Item_Sequence"};

// The first five columns describe a node of a tree: its own code, its level, the code of its
// owner, a code for the user and a description. The seed row is the node ".001" at level 1. The
// INSERT in SchemaBuilder.cpp names these 13 columns, so a renamed or removed one has to be
// changed there as well.
const ColumnDef kREGIONSColumns[] = {
    {"RGN_Code", T::VarChar, 255, true, ""},
    {"RGN_Level", T::SmallInt, 0, false, ""},
    {"RGN_Owner_Code", T::VarChar, 255, false, ""},
    {"RGN_User_Code", T::VarChar, 50, false, ""},
    {"RGN_Description", T::VarChar, 255, false, ""},
    {"RGN_Owner_Employee", T::SmallInt, 0, false, ""},
    {"RGN_Price_Range", T::SmallInt, 0, false, ""},
    {"RGN_Minimal_Order", T::Money, 0, false, ""},
    {"RGN_Fix", T::Bool, 0, false, ""},
    {"RGN_LiveID", T::VarChar, 64, false, "CHAR(64)"},
    {"RGN_Prefered", T::Bool, 0, false, "BIT"},
    {"RGN_Default_Item", T::Int, 0, false, "INT"},
    {"RGN_MDP_Group", T::Int, 0, false, "INT"},
};
const char* const kREGIONSKey[] = {"RGN_Code"};
const char* const kREGIONSIdx0[] = {"RGN_Fix"};
// The key finds a region by its own code; this index finds the regions directly under one owner,
// which is the step needed to walk the tree downwards.
const char* const kREGIONSIdx1[] = {"RGN_Owner_Code"};
const char* const kREGIONSIdx2[] = {"RGN_User_Code"};
const char* const kREGIONSIdx3[] = {"RGN_Description"};
const IndexDef kREGIONSIndexes[] = {
    {"IDX_RGN_Fix", kREGIONSIdx0, true},
    {"IDX_RGN_Owner_Code", kREGIONSIdx1, false},
    {"IDX_RGN_User_Code", kREGIONSIdx2, false},
    {"IDX_RGN_Description", kREGIONSIdx3, false},
};

// The seeded administrator has EMP_Sequence 0, so 0 is the number of a real row here and not a
// free mark for "no employee". The seed fills EMP_Module_Rights with 16 characters, exactly its
// width: a seventeenth would need a wider column first.
const ColumnDef kEMPLOYEESColumns[] = {
    {"EMP_Sequence", T::Int, 0, true, ""},
    {"EMP_Name", T::VarChar, 50, false, ""},
    {"EMP_GSM_Number", T::VarChar, 50, false, ""},
    {"EMP_EMail_Address", T::VarChar, 50, false, ""},
    {"EMP_LiveID", T::VarChar, 50, false, ""},
    {"EMP_Is_Porter", T::Bool, 0, false, ""},
    {"EMP_Is_User", T::Bool, 0, false, ""},
    {"EMP_Program_Password", T::VarChar, 128, false, ""}, // wide enough for a salted password hash
    {"EMP_Unique_Identifier", T::Int, 0, false, "INT"},
    {"EMP_LivePWD", T::VarChar, 64, false, "CHAR(64)"},
    {"EMP_Can_Toll_Collect", T::Bool, 0, false, "BIT"},
    {"EMP_Module_Rights", T::VarChar, 16, false, "VARCHAR(16)"},
    {"EMP_Card_Id", T::VarChar, 32, false, "VARCHAR(32)"},
    {"EMP_Last_Location_Lat", T::Double, 0, false, "FLOAT"},
    {"EMP_Last_Location_Lon", T::Double, 0, false, "FLOAT"},
    {"EMP_Last_Location_Update", T::DateTime, 0, false, "DATETIME"},
    {"EMP_Associated_Warehouse", T::Int, 0, false, "INT"},
    {"EMP_PIN_Lookup", T::VarChar, 80, false, "VARCHAR(80)"}, // PinIndex: HMAC of the PIN and its tag
};
const char* const kEMPLOYEESKey[] = {"EMP_Sequence"};
const char* const kEMPLOYEESIdx0[] = {"EMP_Is_Porter"};
const IndexDef kEMPLOYEESIndexes[] = {
    {"IDX_EMP_Is_Porter", kEMPLOYEESIdx0, true},
};

// Settings are rows, not columns: PRF_Sequence picks the setting and the value is text whatever it
// means. Row 1 holds the schema tag "00803", whose leading zeros would be lost in a number column.
const ColumnDef kPREFERENCESColumns[] = {
    {"PRF_Sequence", T::Int, 0, true, "INT PRIMARY KEY"},
    {"PRF_Description", T::VarChar, 255, false, "CHAR(255)"},
    {"PRF_Value", T::VarChar, 255, false, "CHAR(255)"},
};
const char* const kPREFERENCESKey[] = {"PRF_Sequence"};

// SEQ_Table_Name takes 16 characters. The longest table name in tables() is MASSDISPATCHS with 13,
// so check this width before adding a table with a longer name. The second key column lets one
// table have a row for each of several fields.
const ColumnDef kSEQUENCERColumns[] = {
    {"SEQ_Table_Name", T::VarChar, 16, true, "VARCHAR(16)"},
    {"SEQ_Seq_Field", T::VarChar, 32, true, "VARCHAR(32)"},
    {"SEQ_Sequence", T::Int, 0, false, "INT"},
    {"SEQ_Immediate_Lock", T::SmallInt, 0, false, "SMALLINT"},
};
const char* const kSEQUENCERKey[] = {"SEQ_Table_Name", "SEQ_Seq_Field"};
// The field is the second key column, so a search by field alone cannot start from the key and
// needs this index.
const char* const kSEQUENCERIdx0[] = {"SEQ_Seq_Field"};
// The name begins with INX_ where most of the others begin with IDX_. Comparison goes by the full
// name, so making the prefixes alike would turn existing databases into ones with an index
// difference.
const IndexDef kSEQUENCERIndexes[] = {
    {"INX_SEQ_Seq_Field", kSEQUENCERIdx0, true},
};

// Three of the four columns form the key, so the same operation on the same operand may be entered
// again only under another time. The spelling TRC_Complated is part of the stored layout, and SQL
// text has to use it as it stands.
const ColumnDef kTRNSCONTROLColumns[] = {
    {"TRC_Time", T::DateTime, 0, true, "DATETIME"},
    {"TRC_Operation", T::SmallInt, 0, true, "SMALLINT"},
    {"TRC_Operand", T::Int, 0, true, "INT"},
    {"TRC_Complated", T::Bool, 0, false, "BIT"},
};
const char* const kTRNSCONTROLKey[] = {"TRC_Time", "TRC_Operation", "TRC_Operand"};

// MSQ_Sequence is the one T::Identity column of the catalogue: the database numbers the rows, so
// an INSERT leaves this column out. The Int keys of the other tables need a value from the
// program. By the usual behaviour of identity columns, a rolled back insert can leave a gap in the
// numbers.
const ColumnDef kMSGQUEUEColumns[] = {
    {"MSQ_Sequence", T::Identity, 0, true, "INT IDENTITY(1,1)"},
    {"MSQ_Message_Time", T::DateTime, 0, false, "DATETIME"},
    {"MSQ_Message_Type", T::SmallInt, 0, false, "TINYINT"},
    {"MSQ_Node_Sequence", T::Int, 0, false, "INT"},
    {"MSQ_Old_Status", T::SmallInt, 0, false, "SMALLINT"},
    {"MSQ_New_Status", T::SmallInt, 0, false, "SMALLINT"},
    {"MSQ_Service_Set", T::SmallInt, 0, false, "TINYINT"},
    {"MSQ_Immediate_Send", T::Bool, 0, false, "BIT"},
    {"MSQ_Try_Count", T::SmallInt, 0, false, "TINYINT"},
};
const char* const kMSGQUEUEKey[] = {"MSQ_Sequence"};
const char* const kMSGQUEUEIdx0[] = {"MSQ_Message_Time"};
// The index is called IDX_MSQ_DateTime although its column is MSQ_Message_Time, so its name cannot
// be worked out from the column.
const IndexDef kMSGQUEUEIndexes[] = {
    {"IDX_MSQ_DateTime", kMSGQUEUEIdx0, true},
};

// The file's bytes lie in the same row as its description. A query for a list should name the
// columns it needs: selecting the whole row would fetch ARC_FileContent for each file, while
// ARC_FileSize gives a size without it.
const ColumnDef kFILEARCHIVEColumns[] = {
    {"ARC_Sequence", T::Int, 0, true, "INT"},
    {"ARC_Customer", T::Int, 0, false, "INT"},
    {"ARC_Order", T::Int, 0, false, "INT"},
    {"ARC_OrderLine", T::SmallInt, 0, false, "TINYINT"},
    {"ARC_FileName", T::VarChar, 255, false, "VARCHAR(255)"},
    {"ARC_FileSize", T::Int, 0, false, "INT"},
    {"ARC_FileTime", T::DateTime, 0, false, "DATETIME"},
    {"ARC_ArchiveTime", T::DateTime, 0, false, "DATETIME"},
    {"ARC_FileContent", T::Blob, 0, false, "IMAGE"},
};
const char* const kFILEARCHIVEKey[] = {"ARC_Sequence"};
// The order of the columns allows three searches with one index: by customer, by customer and
// order, or down to the order line. An order number without its customer does not reach it.
const char* const kFILEARCHIVEIdx0[] = {"ARC_Customer", "ARC_Order", "ARC_OrderLine"};
const IndexDef kFILEARCHIVEIndexes[] = {
    {"INX_ARC_CustomerOrder", kFILEARCHIVEIdx0, true},
};

// The token type is part of the key, so one external code may stand for different things under two
// types, but for a single internal number within one type. The table has no index on the internal
// side: a search from an internal number back to its code reads the rows one by one.
const ColumnDef kCROSSREFSColumns[] = {
    {"CRF_Token_Type", T::SmallInt, 0, true, "TINYINT"},
    {"CRF_External_Code", T::VarChar, 255, true, "VARCHAR(255)"},
    {"CRF_Internal_Sequence", T::Int, 0, false, "INT"},
    {"CRF_Internal_SubSequence", T::Int, 0, false, "INT"},
};
const char* const kCROSSREFSKey[] = {"CRF_Token_Type", "CRF_External_Code"};

// Times of day are split into an hour and a minute column beside a date column, so 19:05 is stored
// as 19 and 5. To order or compare bills by time, use date, hour and minute together; the hour
// alone mixes different days. New columns belong at the end, where an upgrade adds them too.
const ColumnDef kORDERS_HColumns[] = {
    {"ORH_Sequence", T::Int, 0, true, ""},
    {"ORH_Type", T::SmallInt, 0, false, ""},
    {"ORH_Status", T::SmallInt, 0, false, ""},
    {"ORH_Action_Date", T::DateTime, 0, false, ""},
    {"ORH_Order_Hour", T::SmallInt, 0, false, ""},
    {"ORH_Order_Minute", T::SmallInt, 0, false, ""},
    {"ORH_Delivery_Hour", T::SmallInt, 0, false, ""},
    {"ORH_Delivery_Minute", T::SmallInt, 0, false, ""},
    {"ORH_Delivery_Address", T::VarChar, 255, false, ""},
    {"ORH_Address_Description", T::VarChar, 255, false, ""},
    {"ORH_Order_Total", T::Money, 0, false, ""},
    {"ORH_Order_VAT", T::Money, 0, false, ""},
    {"ORH_Grand_Total", T::Money, 0, false, "MONEY NULL"},
    {"ORH_Toll_Collected", T::Bool, 0, false, ""},
    {"ORH_Total_Collected", T::Money, 0, false, ""},
    {"ORH_Customer", T::Int, 0, false, ""},
    {"ORH_Porter_Employee", T::Int, 0, false, ""},
    {"ORH_Voucher_Sequence", T::Int, 0, false, ""},
    {"ORH_PayMethod", T::SmallInt, 0, false, "INT"},
    {"ORH_WayBill_Number", T::VarChar, 50, false, "CHAR(50)"},
    {"ORH_Invoice_Number", T::VarChar, 50, false, "CHAR(50)"},
    {"ORH_Selected", T::SmallInt, 0, false, ""},
    {"ORH_TV_Price_Rank", T::SmallInt, 0, false, "INT"},
    {"ORH_Operator", T::Int, 0, false, "INT"},
    {"ORH_Terminal", T::VarChar, 64, false, "CHAR(64)"},
    {"ORH_Live_Status", T::SmallInt, 0, false, "INT"},
    {"ORH_Common_Sequence", T::Int, 0, false, "INT"},
    {"ORH_Status_Changed", T::Bool, 0, false, "BIT"},
    {"ORH_Table_Code", T::VarChar, 255, false, "CHAR(255)"},
    {"ORH_Target_Date", T::DateTime, 0, false, "DATETIME"},
    {"ORH_Target_Hour", T::Int, 0, false, "INT"},
    {"ORH_Target_Minute", T::Int, 0, false, "INT"},
    {"ORH_ysOrderId", T::VarChar, 64, false, "VARCHAR(16), then VARCHAR(64) by the width check"},
    {"ORH_Stock_Fiche", T::Int, 0, false, "INT"},
    {"ORH_Delivery_Date", T::DateTime, 0, false, "DATETIME"},
    {"ORH_Note", T::Text, 0, false, "VARCHAR(4096) on SQL Server, LONGTEXT on Access"},
    {"ORH_Note_Complaint", T::VarChar, 255, false, "VARCHAR(255)"},
    {"ORH_Cancel_Reason", T::VarChar, 255, false, "VARCHAR(255)"},
    {"ORH_Outlet_WareHouse", T::Int, 0, false, ""},
    {"ORH_MDP_Group", T::Int, 0, false, "INT"},
    {"ORH_MDP_Sequence", T::Int, 0, false, "INT"},
    {"ORH_LoyalityId", T::VarChar, 20, false, "VARCHAR(20)"},
    {"ORH_Lat", T::Double, 0, false, "FLOAT"},
    {"ORH_Lon", T::Double, 0, false, "FLOAT"},
    {"ORH_Total_Pieces", T::SmallInt, 0, false, "SMALLINT"},
    // The terminal whose save last wrote the bill; ORH_Terminal keeps its own meaning.
    {"ORH_Last_Writer", T::VarChar, 64, false, "added by this system's upgrade"},
};
const char* const kORDERS_HKey[] = {"ORH_Sequence"};
const char* const kORDERS_HIdx0[] = {"ORH_Live_Status"};
// Spelt ORH_YsOrderId here and ORH_ysOrderId in the column list. The two still meet, because
// compareWithCatalogue puts index columns in upper case and TableDef::column ignores case. A
// case-sensitive search through the source would miss one of them.
const char* const kORDERS_HIdx1[] = {"ORH_YsOrderId"};
const char* const kORDERS_HIdx2[] = {"ORH_LoyalityId"};
const char* const kORDERS_HIdx3[] = {"ORH_Type"};
const char* const kORDERS_HIdx4[] = {"ORH_Status"};
const char* const kORDERS_HIdx5[] = {"ORH_Action_Date"};
// The hour comes before the minute, so entries lie in order of the clock: 9:30 as (9, 30) before
// 10:05 as (10, 5). No date is included, so one range covers that time on many days.
const char* const kORDERS_HIdx6[] = {"ORH_Order_Hour", "ORH_Order_Minute"};
const char* const kORDERS_HIdx7[] = {"ORH_Delivery_Hour", "ORH_Delivery_Minute"};
const char* const kORDERS_HIdx8[] = {"ORH_Delivery_Address"};
const char* const kORDERS_HIdx9[] = {"ORH_Address_Description"};
const char* const kORDERS_HIdx10[] = {"ORH_Customer"};
const char* const kORDERS_HIdx11[] = {"ORH_Porter_Employee"};
const char* const kORDERS_HIdx12[] = {"ORH_Voucher_Sequence"};
const char* const kORDERS_HIdx13[] = {"ORH_Operator"};
const char* const kORDERS_HIdx14[] = {"ORH_Terminal"};
const char* const kORDERS_HIdx15[] = {"ORH_Common_Sequence"};
const char* const kORDERS_HIdx16[] = {"ORH_Table_Code"};
// Unlike the order and delivery times, the target time is indexed together with its date, so the
// bills due on one day between two hours lie side by side.
const char* const kORDERS_HIdx17[] = {"ORH_Target_Date", "ORH_Target_Hour", "ORH_Target_Minute"};
const char* const kORDERS_HIdx18[] = {"ORH_Stock_Fiche"};
// There are 19 indexes on this table, and inserting a bill has to enter it in each of them. An
// added index therefore makes saves dearer as well as reads cheaper.
const IndexDef kORDERS_HIndexes[] = {
    {"IDX_ORH_Live_Status", kORDERS_HIdx0, true},
    {"IDX_ORH_YsOrderId", kORDERS_HIdx1, true},
    {"IDX_ORH_LoyalityId", kORDERS_HIdx2, true},
    {"IDX_ORH_Type", kORDERS_HIdx3, false},
    {"IDX_ORH_Status", kORDERS_HIdx4, false},
    {"IDX_ORH_Action_Date", kORDERS_HIdx5, false},
    {"IDX_ORH_Order_HourMinute", kORDERS_HIdx6, false},
    {"IDX_ORH_Delivery_HourMinute", kORDERS_HIdx7, false},
    {"IDX_ORH_Delivery_Address", kORDERS_HIdx8, false},
    {"IDX_ORH_Address_Description", kORDERS_HIdx9, false},
    {"IDX_ORH_Customer", kORDERS_HIdx10, false},
    {"IDX_ORH_Porter_Employee", kORDERS_HIdx11, false},
    {"IDX_ORH_Voucher_Sequence", kORDERS_HIdx12, false},
    {"IDX_ORH_Operator", kORDERS_HIdx13, false},
    {"IDX_ORH_Terminal", kORDERS_HIdx14, false},
    {"IDX_ORH_Common_Sequence", kORDERS_HIdx15, false},
    {"IDX_ORH_Table_Code", kORDERS_HIdx16, false},
    {"IDX_ORH_Target_Time", kORDERS_HIdx17, false},
    {"IDX_ORH_Stock_Fiche", kORDERS_HIdx18, false},
};

// The line keeps its own item code, unit price and VAT ratio, so it can be read without a join to
// ITEMS. Quantities have six fixed columns; a seventh would need a change of the layout. The
// promotion prices are Money although their notes say FLOAT: go by the type field.
const ColumnDef kORDERS_DColumns[] = {
    {"ORD_Sequence", T::Int, 0, true, ""},
    {"ORD_Sub_Sequence", T::SmallInt, 0, true, ""},
    {"ORD_Item_Sequence", T::Int, 0, false, ""},
    {"ORD_Item_Code", T::VarChar, 50, false, ""},
    {"ORD_Unit_Price", T::Money, 0, false, ""},
    {"ORD_Price_In_Parameter", T::Money, 0, false, ""},
    {"ORD_VAT_Ratio", T::Double, 0, false, ""},
    {"ORD_VAT_Included", T::Bool, 0, false, ""},
    {"ORD_Total_VAT", T::Money, 0, false, ""},
    {"ORD_Total_Price", T::Money, 0, false, ""},
    {"ORD_Qty_1", T::Double, 0, false, "REAL NULL"},
    {"ORD_Qty_2", T::Double, 0, false, "REAL NULL"},
    {"ORD_Qty_3", T::Double, 0, false, "REAL NULL"},
    {"ORD_Qty_4", T::Double, 0, false, "REAL NULL"},
    {"ORD_Qty_5", T::Double, 0, false, "REAL NULL"},
    {"ORD_Qty_6", T::Double, 0, false, "REAL NULL"},
    {"ORD_Promo_Sequence", T::Int, 0, false, "INT"},
    {"ORD_Promo_Name", T::VarChar, 255, false, "CHAR(30)"},
    {"ORD_Promo_Type", T::SmallInt, 0, false, "SMALLINT"},
    {"ORD_Promo_Price1", T::Money, 0, false, "FLOAT"},
    {"ORD_Promo_Price2", T::Money, 0, false, "FLOAT"},
    {"ORD_Unique_Identifier", T::Int, 0, false, "INT"},
    {"ORD_Detail_Status", T::SmallInt, 0, false, "TINYINT"},
    {"ORD_Total_Discount", T::Money, 0, false, "MONEY"},
    {"ORD_Discount_Ratio", T::Double, 0, false, "FLOAT"},
};
const char* const kORDERS_DKey[] = {"ORD_Sequence", "ORD_Sub_Sequence"};
const char* const kORDERS_DIdx0[] = {"ORD_Item_Sequence"};
const char* const kORDERS_DIdx1[] = {"ORD_Item_Code"};
const char* const kORDERS_DIdx2[] = {"ORD_Unique_Identifier"};
// ORD_Sequence has no index of its own: it leads the primary key, which already keeps the lines of
// one order together. These three serve searches that do not start from an order.
const IndexDef kORDERS_DIndexes[] = {
    {"IDX_ORD_Item_Sequence", kORDERS_DIdx0, false},
    {"IDX_ORD_Item_Code", kORDERS_DIdx1, false},
    {"IDX_ORD_Unique_Identifier", kORDERS_DIdx2, false},
};

// The key goes from order to line to property, so the first two columns alone reach the properties
// of one line. OPR_OrdLine_Sequence is a SmallInt like ORD_Sub_Sequence. OPR_Procedure is an Int,
// though IPR_Procedure in IPROPERTIES is a SmallInt.
const ColumnDef kOPROPERTIESColumns[] = {
    {"OPR_Order_Sequence", T::Int, 0, true, "INT"},
    {"OPR_OrdLine_Sequence", T::SmallInt, 0, true, "SMALLINT"},
    {"OPR_Sub_Sequence", T::SmallInt, 0, true, "SMALLINT"},
    {"OPR_Property_Index", T::Int, 0, false, "INT"},
    {"OPR_Description", T::VarChar, 255, false, "CHAR(255)"},
    {"OPR_Procedure", T::Int, 0, false, "INT"},
    {"OPR_PriceOrRatio", T::Double, 0, false, "FLOAT"},
    {"OPR_Stock_Link", T::Int, 0, false, "INT"},
};
const char* const kOPROPERTIESKey[] = {"OPR_Order_Sequence", "OPR_OrdLine_Sequence", "OPR_Sub_Sequence"};

// With order and pay type as the key, an order has at most one row for each type. Two payments of
// 20 and 30 of the same type have to be stored as one row of 50; a second row would be refused.
const ColumnDef kOPAYMENTSColumns[] = {
    {"OPY_Order_Sequence", T::Int, 0, true, "INT"},
    {"OPY_PayType", T::Int, 0, true, "INT"},
    {"OPY_Payment", T::Money, 0, false, "MONEY"},
};
const char* const kOPAYMENTSKey[] = {"OPY_Order_Sequence", "OPY_PayType"};
const char* const kOPAYMENTSIdx0[] = {"OPY_Order_Sequence"};
const IndexDef kOPAYMENTSIndexes[] = {
    {"IDX_OPY_Order_Sequence", kOPAYMENTSIdx0, true},
};

// WSL_Sub_Sequence numbers the rows of this table and belongs to the key; WSL_Order_Sub_Sequence
// is an ordinary column. Several rows may therefore carry the same order line number, and that
// number alone does not pick out a single row.
const ColumnDef kWORKSHOPLISTColumns[] = {
    {"WSL_Order_Sequence", T::Int, 0, true, "INT NOT NULL"},
    {"WSL_Sub_Sequence", T::SmallInt, 0, true, "SMALLINT NOT NULL"},
    {"WSL_Order_Sub_Sequence", T::SmallInt, 0, false, "SMALLINT"},
    {"WSL_Unique_Identifier", T::Int, 0, false, "INT"},
    {"WSL_Revision_Index", T::SmallInt, 0, false, "SMALLINT"},
    {"WSL_Item_Sequence", T::Int, 0, false, "INT"},
    {"WSL_Portion", T::Double, 0, false, "REAL"},
    {"WSL_Quantity", T::Double, 0, false, "REAL"},
    {"WSL_Property_String", T::VarChar, 255, false, "CHAR(64)"},
    {"WSL_Item_Canceled", T::Bool, 0, false, "BIT"},
    {"WSL_Item_New_Added", T::Bool, 0, false, "BIT"},
    {"WSL_Property_Changed", T::Bool, 0, false, "BIT"},
    {"WSL_Qty_Changed", T::Bool, 0, false, "BIT"},
    {"WSL_Qty_Change_Value", T::Double, 0, false, "REAL"},
};
const char* const kWORKSHOPLISTKey[] = {"WSL_Order_Sequence", "WSL_Sub_Sequence"};

// The kitchen sheets a save owes until a printer took them (see KitchenWorkList): one row per
// prepared sheet, written in the save's transaction, deleted once every printer took it.
const ColumnDef kWORKSHOPOWEDColumns[] = {
    {"WSO_Order_Sequence", T::Int, 0, true, "INT NOT NULL"},
    {"WSO_Sub_Sequence", T::Int, 0, true, "INT NOT NULL"},
    {"WSO_Cancelled", T::Bool, 0, false, "BIT"},
    {"WSO_Sheet", T::Text, 0, false, "TEXT"},
    {"WSO_Categories", T::Text, 0, false, "TEXT"},
    {"WSO_State", T::SmallInt, 0, false, "SMALLINT"},
    {"WSO_Claim_Host", T::VarChar, 255, false, "VARCHAR(255)"},
    {"WSO_Claim_Pid", T::Int, 0, false, "INT"},
    {"WSO_Claim_Start", T::VarChar, 32, false, "VARCHAR(32)"},
    {"WSO_Claim_Time", T::DateTime, 0, false, "DATETIME"},
    {"WSO_Repeat", T::Bool, 0, false, "BIT"},
    {"WSO_Told", T::Bool, 0, false, "BIT"},
};
// The order number leads, so the sheets owed for one order are found through the key. A search by
// WSO_State alone has no index and reads the table, which stays short as long as printed sheets
// are deleted.
const char* const kWORKSHOPOWEDKey[] = {"WSO_Order_Sequence", "WSO_Sub_Sequence"};

// The first five columns form the same kind of tree as in REGIONS and CATEGORIES, only that the
// level is an Int here. The rectangle is stored as left, right, top, bottom, not as left, top,
// right, bottom: code that reads or binds by position has to follow this order.
const ColumnDef kTABLEDEFSColumns[] = {
    {"TBL_Code", T::VarChar, 255, true, "CHAR(255)"},
    {"TBL_Level", T::Int, 0, false, "INT"},
    {"TBL_Owner_Code", T::VarChar, 255, false, "CHAR(255)"},
    {"TBL_User_Code", T::VarChar, 50, false, "CHAR(50)"},
    {"TBL_Description", T::VarChar, 255, false, "CHAR(255)"},
    {"TBL_Unique_Identifier", T::Int, 0, false, "INT"},
    {"TBL_Active_Order", T::Int, 0, false, "INT"},
    {"TBL_Sketch_Image", T::Blob, 0, false, "IMAGE"},
    {"TBL_Table_Left", T::Int, 0, false, "INT"},
    {"TBL_Table_Right", T::Int, 0, false, "INT"},
    {"TBL_Table_Top", T::Int, 0, false, "INT"},
    {"TBL_Table_Bottom", T::Int, 0, false, "INT"},
};
const char* const kTABLEDEFSKey[] = {"TBL_Code"};
const char* const kTABLEDEFSIdx0[] = {"TBL_Level"};
const char* const kTABLEDEFSIdx1[] = {"TBL_Owner_Code"};
const char* const kTABLEDEFSIdx2[] = {"TBL_User_Code"};
const char* const kTABLEDEFSIdx3[] = {"TBL_Unique_Identifier"};
// Leads from an order back to the table that has it as its active order, without reading the whole
// plan.
const char* const kTABLEDEFSIdx4[] = {"TBL_Active_Order"};
const IndexDef kTABLEDEFSIndexes[] = {
    {"IDX_TBL_Level", kTABLEDEFSIdx0, false},
    {"IDX_TBL_Owner_Code", kTABLEDEFSIdx1, false},
    {"IDX_TBL_User_Code", kTABLEDEFSIdx2, false},
    {"IDX_TBL_Unique_Identifier", kTABLEDEFSIdx3, false},
    {"IDX_TBL_Active_Order", kTABLEDEFSIdx4, false},
};

// The key columns are not the first two: TBS_Order_Sequence stands between them, so do not take
// the key from the position. TBS_Discount_Ratio is a SmallInt, while ORD_Discount_Ratio and
// TVT_Discount_Ratio are Double: a ratio of 12.5 fits those two but not this one.
const ColumnDef kTBLBASKETColumns[] = {
    {"TBS_Table_Code", T::VarChar, 255, true, "VARCHAR(255)"},
    {"TBS_Order_Sequence", T::Int, 0, false, "INT"},
    {"TBS_Sub_Sequence", T::SmallInt, 0, true, "TINYINT"},
    {"TBS_Operator", T::Int, 0, false, "INT"},
    {"TBS_Item_Sequence", T::Int, 0, false, "INT"},
    {"TBS_Item_Code", T::VarChar, 50, false, "VARCHAR(50)"},
    {"TBS_Unit_Price", T::Money, 0, false, "MONEY"},
    {"TBS_Price_In_Parameter", T::Money, 0, false, "MONEY"},
    {"TBS_VAT_Ratio", T::Double, 0, false, "FLOAT"},
    {"TBS_VAT_Included", T::Bool, 0, false, "BIT"},
    {"TBS_Quantity_1", T::Double, 0, false, "FLOAT"},
    {"TBS_Quantity_2", T::Double, 0, false, "FLOAT"},
    {"TBS_Total_Net", T::Money, 0, false, "MONEY"},
    {"TBS_Discount_Ratio", T::SmallInt, 0, false, "TINYINT"},
    {"TBS_Total_Discount", T::Money, 0, false, "MONEY"},
    {"TBS_Total_Vat", T::Money, 0, false, "MONEY"},
    {"TBS_Total_Price", T::Money, 0, false, "MONEY"},
    {"TBS_Promo_Sequence", T::Int, 0, false, "INT"},
    {"TBS_Promo_Name", T::VarChar, 255, false, "VARCHAR(255)"},
    {"TBS_Promo_Type", T::SmallInt, 0, false, "SMALLINT"},
    {"TBS_Promo_Price1", T::Money, 0, false, "FLOAT"},
    {"TBS_Promo_Price2", T::Money, 0, false, "FLOAT"},
    {"TBS_Detail_Status", T::SmallInt, 0, false, "TINYINT"},
    {"TBS_Unique_Identifier", T::Int, 0, false, "INT"},
    {"TBS_Property_Checks", T::VarChar, 64, false, "CHAR(64)"},
    {"TBS_Record_Changed", T::SmallInt, 0, false, "TINYINT"},
    {"TBS_Record_Deleted", T::Bool, 0, false, "BIT"},
};
// Neither the operator nor the order is part of the key. Two operators working on one table share
// the numbering of its lines, so a new line has to take a number that is free for the table and
// not just for its operator.
const char* const kTBLBASKETKey[] = {"TBS_Table_Code", "TBS_Sub_Sequence"};

// The third key column allows several rows under one table and sequence, one for each property
// number. A sum over a table's rows therefore has to choose which of them to count, or a line with
// properties may be counted more than once. TVT_Property_Checks is 255 wide against 64 for
// TBS_Property_Checks.
const ColumnDef kTVTBASKETColumns[] = {
    {"TVT_Table_Code", T::VarChar, 255, true, "VARCHAR(255)"},
    {"TVT_Sequence", T::Int, 0, true, "INT"},
    {"TVT_Property_Sequence", T::Int, 0, true, "INT"},
    {"TVT_Operator", T::Int, 0, false, "INT"},
    {"TVT_Item_Sequence", T::Int, 0, false, "INT"},
    {"TVT_Price", T::Money, 0, false, "MONEY"},
    {"TVT_Quantity_1", T::Double, 0, false, "FLOAT"},
    {"TVT_Quantity_2", T::Double, 0, false, "FLOAT"},
    {"TVT_Total_Net", T::Money, 0, false, "MONEY"},
    {"TVT_Total_Vat", T::Money, 0, false, "MONEY"},
    {"TVT_Grand_Total", T::Money, 0, false, "MONEY"},
    {"TVT_Property_Checks", T::VarChar, 255, false, "CHAR(32)"},
    {"TVT_Property_Selected", T::Bool, 0, false, "BIT"},
    {"TVT_Property_Description", T::VarChar, 255, false, "VARCHAR(255)"},
    {"TVT_Property_Procedure", T::Int, 0, false, "INT"},
    {"TVT_Property_PriceOrRatio", T::Double, 0, false, "FLOAT"},
    {"TVT_Unique_Identifier", T::Int, 0, false, "INT"},
    {"TVT_Total_Discount", T::Money, 0, false, "MONEY"},
    {"TVT_Discount_Ratio", T::Double, 0, false, "FLOAT"},
};
const char* const kTVTBASKETKey[] = {"TVT_Table_Code", "TVT_Sequence", "TVT_Property_Sequence"};

// There is one date for both the start and the end. A reservation from 22:30 to 0:30 is stored
// with start hour 22 and end hour 0, so code that looks for overlaps cannot assume that the end is
// the larger number. RES_Notes is Text here although its note says IMAGE.
const ColumnDef kRESERVATIONSColumns[] = {
    {"RES_Sequence", T::Int, 0, true, "INT"},
    {"RES_Date", T::DateTime, 0, false, "DATETIME"},
    {"RES_Start_Hour", T::SmallInt, 0, false, "INT"},
    {"RES_Start_Minute", T::SmallInt, 0, false, "INT"},
    {"RES_End_Hour", T::SmallInt, 0, false, "INT"},
    {"RES_End_Minute", T::SmallInt, 0, false, "INT"},
    {"RES_Customer_Sequence", T::Int, 0, false, "INT"},
    {"RES_Reserved_Node", T::Int, 0, false, "INT"},
    {"RES_Notes", T::Text, 0, false, "IMAGE"},
};
const char* const kRESERVATIONSKey[] = {"RES_Sequence"};
const char* const kRESERVATIONSIdx0[] = {"RES_Date"};
const char* const kRESERVATIONSIdx1[] = {"RES_Customer_Sequence"};
const char* const kRESERVATIONSIdx2[] = {"RES_Reserved_Node"};
// Holds the time without the date. To find the reservations of one day, IDX_RES_Date is the index
// that narrows the search; this one groups equal start times across days.
const char* const kRESERVATIONSIdx3[] = {"RES_Start_Hour", "RES_Start_Minute"};
const char* const kRESERVATIONSIdx4[] = {"RES_End_Hour", "RES_End_Minute"};
const IndexDef kRESERVATIONSIndexes[] = {
    {"IDX_RES_Date", kRESERVATIONSIdx0, false},
    {"IDX_RES_Customer_Sequence", kRESERVATIONSIdx1, false},
    {"IDX_RES_Reserved_Node", kRESERVATIONSIdx2, false},
    {"IDX_RES_Start_Time", kRESERVATIONSIdx3, false},
    {"IDX_RES_End_Time", kRESERVATIONSIdx4, false},
};

// A customer may have several schedules, numbered by SCH_Sub_Sequence. The suspension is a flag
// and a date in two columns, so an update has to keep them consistent. There is no index besides
// the key: a search for what is due across customers reads the whole table.
const ColumnDef kSCHEDULESColumns[] = {
    {"SCH_Customer", T::Int, 0, true, "INT"},
    {"SCH_Sub_Sequence", T::SmallInt, 0, true, "TINYINT"},
    {"SCH_Item", T::Int, 0, false, "INT"},
    {"SCH_Quantity", T::Double, 0, false, "FLOAT"},
    {"SCH_Period", T::SmallInt, 0, false, "TINYINT"},
    {"SCH_Timing", T::Int, 0, false, "INT"},
    {"SCH_Last_Order", T::Int, 0, false, "INT"},
    {"SCH_Last_Action", T::DateTime, 0, false, "DATETIME"},
    {"SCH_Suspend", T::Bool, 0, false, "BIT"},
    {"SCH_Suspend_Due", T::DateTime, 0, false, "DATETIME"},
};
const char* const kSCHEDULESKey[] = {"SCH_Customer", "SCH_Sub_Sequence"};

// The regions of a group sit together in one Text column rather than in rows of their own. SQL
// cannot join on them, so the program has to read the text and take it apart.
const ColumnDef kMDGROUPSColumns[] = {
    {"MDG_Sequence", T::Int, 0, true, "INT"},
    {"MDG_Description", T::VarChar, 64, false, "VARCHAR(64)"},
    {"MDG_Routing_Day", T::SmallInt, 0, false, "TINYINT"},
    {"MDG_Routing_Regions", T::Text, 0, false, "IMAGE"},
};
const char* const kMDGROUPSKey[] = {"MDG_Sequence"};

// The outlet warehouse comes before the inlet here, while STOCKS_H has the inlet first. Both are
// Int columns, so values copied by position from one table to the other would swap the two
// warehouses without any error.
const ColumnDef kMASSDISPATCHSColumns[] = {
    {"MDP_Sequence", T::Int, 0, true, "INT"},
    {"MDP_Status", T::SmallInt, 0, false, "SMALLINT"},
    {"MDP_Creation_Time", T::DateTime, 0, false, "DATETIME"},
    {"MDP_Creator_Operator", T::Int, 0, false, "INT"},
    {"MDP_Stock_Fiche", T::Int, 0, false, "INT"},
    {"MDP_Target_Porter", T::Int, 0, false, "INT"},
    {"MDP_Outlet_WareHouse", T::Int, 0, false, "INT"},
    {"MDP_Inlet_WareHouse", T::Int, 0, false, "INT"},
};
const char* const kMASSDISPATCHSKey[] = {"MDP_Sequence"};

// Prices of the six ranks are columns, so choosing a rank means choosing a column name. The two
// images are separate so that a list can load ITM_SmallImage alone; a query for many items should
// leave out ITM_Image. The second VAT ratio, ITM_Vat_Ratio2, stands far from the first and is
// written in another case.
const ColumnDef kITEMSColumns[] = {
    {"ITM_Sequence", T::Int, 0, true, ""},
    {"ITM_Category_Code", T::VarChar, 255, false, ""},
    {"ITM_User_Code", T::VarChar, 50, false, ""},
    {"ITM_Description", T::VarChar, 255, false, ""},
    {"ITM_Total_Inlet", T::Double, 0, false, ""},
    {"ITM_Total_Outlet", T::Double, 0, false, ""},
    {"ITM_Price_Rank_1", T::Money, 0, false, ""},
    {"ITM_Price_Rank_2", T::Money, 0, false, ""},
    {"ITM_Price_Rank_3", T::Money, 0, false, ""},
    {"ITM_Price_Rank_4", T::Money, 0, false, ""},
    {"ITM_Price_Rank_5", T::Money, 0, false, ""},
    {"ITM_Price_Rank_6", T::Money, 0, false, ""},
    {"ITM_VAT_Ratio", T::Double, 0, false, ""},
    {"ITM_VAT_Included", T::Bool, 0, false, ""},
    {"ITM_Order_Default", T::Bool, 0, false, ""},
    {"ITM_Notes", T::Text, 0, false, ""},
    {"ITM_Unit", T::SmallInt, 0, false, "INT"},
    {"ITM_Speed_Sale", T::SmallInt, 0, false, "INT"},
    {"ITM_Image", T::Blob, 0, false, "IMAGE"},
    {"ITM_SmallImage", T::Blob, 0, false, "IMAGE"},
    {"ITM_Barcode", T::VarChar, 25, false, "VARCHAR(25)"},
    {"ITM_IsPassive", T::Bool, 0, false, "BIT"},
    {"ITM_ProdMethod", T::SmallInt, 0, false, "TINYINT"},
    {"ITM_Deposit_Type", T::SmallInt, 0, false, "TINYINT"},
    {"ITM_Deposit_Mirror", T::Int, 0, false, "INT"},
    {"ITM_ShortCut", T::VarChar, 32, false, "VARCHAR(32)"},
    {"ITM_Type", T::SmallInt, 0, false, "TINYINT"},
    {"ITM_Live_Status", T::SmallInt, 0, false, "TINYINT"},
    {"ITM_Vat_Ratio2", T::Double, 0, false, "FLOAT"},
    {"ITM_GL_Account_153", T::VarChar, 24, false, "VARCHAR(24)"},
    {"ITM_GL_Account_600", T::VarChar, 24, false, "VARCHAR(24)"},
    {"ITM_GL_Account_610", T::VarChar, 24, false, "VARCHAR(24)"},
    {"ITM_GL_Account_191", T::VarChar, 24, false, "VARCHAR(24)"},
    {"ITM_GL_Account_391", T::VarChar, 24, false, "VARCHAR(24)"},
};
const char* const kITEMSKey[] = {"ITM_Sequence"};
const char* const kITEMSIdx0[] = {"ITM_Barcode"};
const char* const kITEMSIdx1[] = {"ITM_ShortCut"};
// ITM_Category_Code has the width of CAT_Code, 255, so the code of a deeply nested category still
// fits. The index finds the items of one category.
const char* const kITEMSIdx2[] = {"ITM_Category_Code"};
const char* const kITEMSIdx3[] = {"ITM_User_Code"};
const char* const kITEMSIdx4[] = {"ITM_Description"};
// An index does not make its values unique by being listed here, and the key covers only
// ITM_Sequence. Code that looks up a barcode or a shortcut should not take a single match for
// granted from this layout.
const IndexDef kITEMSIndexes[] = {
    {"IDX_ITM_Barcode", kITEMSIdx0, true},
    {"IDX_ITM_ShortCut", kITEMSIdx1, true},
    {"IDX_ITM_Category_Code", kITEMSIdx2, false},
    {"IDX_ITM_User_Code", kITEMSIdx3, false},
    {"IDX_ITM_Description", kITEMSIdx4, false},
};

// Built like REGIONS: code, level, owner code, user code and description come first, and the seed
// row is again ".001" at level 1. The seed INSERT in SchemaBuilder.cpp names these nine columns
// and binds its values in the same order.
const ColumnDef kCATEGORIESColumns[] = {
    {"CAT_Code", T::VarChar, 255, true, ""},
    {"CAT_Level", T::SmallInt, 0, false, ""},
    {"CAT_Owner_Code", T::VarChar, 255, false, ""},
    {"CAT_User_Code", T::VarChar, 50, false, ""},
    {"CAT_Description", T::VarChar, 255, false, ""},
    {"CAT_Fix", T::Bool, 0, false, ""},
    {"CAT_IsPassive", T::Bool, 0, false, "BIT"},
    {"CAT_WOPrinter", T::VarChar, 255, false, "CHAR(255)"},
    {"CAT_IsConsoleElement", T::Bool, 0, false, "BIT"},
};
const char* const kCATEGORIESKey[] = {"CAT_Code"};
const char* const kCATEGORIESIdx0[] = {"CAT_User_Code"};
// Serves the step from a category to its direct children. Going upwards needs no extra index, as
// the owner code of a row is the key of its parent.
const char* const kCATEGORIESIdx1[] = {"CAT_Owner_Code"};
const char* const kCATEGORIESIdx2[] = {"CAT_Description"};
const IndexDef kCATEGORIESIndexes[] = {
    {"IDX_CAT_User_Code", kCATEGORIESIdx0, false},
    {"IDX_CAT_Owner_Code", kCATEGORIESIdx1, false},
    {"IDX_CAT_Description", kCATEGORIESIdx2, false},
};

// Properties on offer for an item, numbered within the item. IPR_ShortCut holds 16 characters
// against 32 for ITM_ShortCut, so a shortcut that is valid for an item may be too long for a
// property.
const ColumnDef kIPROPERTIESColumns[] = {
    {"IPR_Item_Sequence", T::Int, 0, true, "INT"},
    {"IPR_Sub_Sequence", T::SmallInt, 0, true, "INT"},
    {"IPR_Description", T::VarChar, 255, false, "CHAR(255)"},
    {"IPR_Procedure", T::SmallInt, 0, false, "INT"},
    {"IPR_PriceOrRatio", T::Double, 0, false, "FLOAT"},
    {"IPR_isExternal", T::Bool, 0, false, "BIT"},
    {"IPR_ShortCut", T::VarChar, 16, false, "VARCHAR(16)"},
    {"IPR_Stock_Link", T::Int, 0, false, "INT"},
    {"IPR_PreSelected", T::Bool, 0, false, "BIT"},
    {"IPR_Tandem_Group", T::VarChar, 4, false, "VARCHAR(4)"},
};
const char* const kIPROPERTIESKey[] = {"IPR_Item_Sequence", "IPR_Sub_Sequence"};

// The key is the item and a running number, not the item and the raw material. One material may
// therefore stand in a recipe twice, and code that needs its whole usage has to add up the rows.
// Finding the recipes that use a material has no index to help it.
const ColumnDef kIRECIPESColumns[] = {
    {"IRC_Item_Sequence", T::Int, 0, true, "INT"},
    {"IRC_Sub_Sequence", T::SmallInt, 0, true, "SMALLINT"},
    {"IRC_Raw_Material", T::Int, 0, false, "INT"},
    {"IRC_Usage_Multiplier", T::Double, 0, false, "FLOAT"},
    {"IRC_Loss_Multiplier", T::Double, 0, false, "FLOAT"},
};
const char* const kIRECIPESKey[] = {"IRC_Item_Sequence", "IRC_Sub_Sequence"};

// Days are grouped by kind, not by day. Counted from 0, the day flags start at column 4, the start
// times at 11 and the end times at 18, so the day with suffix 3 has columns 7, 14 and 21. The
// times are VarChar and sort as text: 09:30 comes before 10:00, but 9:30 would come after it.
const ColumnDef kPROMOTIONSColumns[] = {
    {"PRM_Item_Sequence", T::Int, 0, true, "INT"},
    {"PRM_Sub_Sequence", T::Int, 0, true, "INT"},
    {"PRM_Is_Active", T::Bool, 0, false, "BIT"},
    {"PRM_Name", T::VarChar, 255, false, "CHAR(30)"},
    {"PRM_Day_Sel_0", T::Bool, 0, false, "BIT"},
    {"PRM_Day_Sel_1", T::Bool, 0, false, "BIT"},
    {"PRM_Day_Sel_2", T::Bool, 0, false, "BIT"},
    {"PRM_Day_Sel_3", T::Bool, 0, false, "BIT"},
    {"PRM_Day_Sel_4", T::Bool, 0, false, "BIT"},
    {"PRM_Day_Sel_5", T::Bool, 0, false, "BIT"},
    {"PRM_Day_Sel_6", T::Bool, 0, false, "BIT"},
    {"PRM_Stt_Time_0", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_Stt_Time_1", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_Stt_Time_2", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_Stt_Time_3", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_Stt_Time_4", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_Stt_Time_5", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_Stt_Time_6", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_End_Time_0", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_End_Time_1", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_End_Time_2", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_End_Time_3", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_End_Time_4", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_End_Time_5", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_End_Time_6", T::VarChar, 255, false, "CHAR(5)"},
    {"PRM_Application_Type", T::SmallInt, 0, false, "SMALLINT"},
    {"PRM_Prc_1", T::Double, 0, false, "FLOAT"},
    {"PRM_Prc_2", T::Double, 0, false, "FLOAT"},
};
const char* const kPROMOTIONSKey[] = {"PRM_Item_Sequence", "PRM_Sub_Sequence"};

// The header keeps its net, VAT and grand totals as stored amounts beside the lines of STOCKS_D.
// The layout does not tie them together, so code that changes a line has to bring the header up to
// date itself.
const ColumnDef kSTOCKS_HColumns[] = {
    {"STH_Sequence", T::Int, 0, true, "INT"},
    {"STH_Type", T::SmallInt, 0, false, "SMALLINT"},
    {"STH_WayBill_Number", T::VarChar, 255, false, "VARCHAR(255)"},
    {"STH_Invoice_Number", T::VarChar, 255, false, "VARCHAR(255)"},
    {"STH_Account", T::Int, 0, false, "INT"},
    {"STH_Action_Date", T::DateTime, 0, false, "DATETIME"},
    {"STH_Total_Net", T::Money, 0, false, "MONEY"},
    {"STH_Total_VAT", T::Money, 0, false, "MONEY"},
    {"STH_Grand_Total", T::Money, 0, false, "MONEY"},
    {"STH_Porter_Employee", T::Int, 0, false, "INT"},
    {"STH_Voucher_Sequence", T::Int, 0, false, "INT"},
    {"STH_Source_Order", T::Int, 0, false, "INT"},
    {"STH_Inlet_WareHouse", T::Int, 0, false, "INT"},
    {"STH_Outlet_WareHouse", T::Int, 0, false, "INT"},
};
const char* const kSTOCKS_HKey[] = {"STH_Sequence"};
const char* const kSTOCKS_HIdx0[] = {"STH_Type"};
const char* const kSTOCKS_HIdx1[] = {"STH_Account"};
const char* const kSTOCKS_HIdx2[] = {"STH_Action_Date"};
const char* const kSTOCKS_HIdx3[] = {"STH_WayBill_Number"};
const char* const kSTOCKS_HIdx4[] = {"STH_Invoice_Number"};
const char* const kSTOCKS_HIdx5[] = {"STH_Porter_Employee"};
const char* const kSTOCKS_HIdx6[] = {"STH_Voucher_Sequence"};
const char* const kSTOCKS_HIdx7[] = {"STH_Source_Order"};
const char* const kSTOCKS_HIdx8[] = {"STH_Inlet_WareHouse"};
const char* const kSTOCKS_HIdx9[] = {"STH_Outlet_WareHouse"};
// The rows do not follow the column order above: the account and the date come before the document
// numbers. That is harmless, since a comparison sorts by name; only the pairing of each name with
// its array matters.
const IndexDef kSTOCKS_HIndexes[] = {
    {"IDX_STH_Type", kSTOCKS_HIdx0, false},
    {"IDX_STH_Account", kSTOCKS_HIdx1, false},
    {"IDX_STH_Action_Date", kSTOCKS_HIdx2, false},
    {"IDX_STH_WayBill_Number", kSTOCKS_HIdx3, false},
    {"IDX_STH_Invoice_Number", kSTOCKS_HIdx4, false},
    {"IDX_STH_Porter_Employee", kSTOCKS_HIdx5, false},
    {"IDX_STH_Voucher_Sequence", kSTOCKS_HIdx6, false},
    {"IDX_STH_Source_Order", kSTOCKS_HIdx7, false},
    {"IDX_STH_Inlet_WareHouse", kSTOCKS_HIdx8, false},
    {"IDX_STH_Outlet_WareHouse", kSTOCKS_HIdx9, false},
};

// A line carries its own warehouse and item, so quantities per warehouse can be summed from this
// table without the header. STD_Item_Code is 255 wide while ORD_Item_Code has 50: a code from an
// order line fits here, but not always the other way round.
const ColumnDef kSTOCKS_DColumns[] = {
    {"STD_Sequence", T::Int, 0, true, "INT"},
    {"STD_Sub_Sequence", T::SmallInt, 0, true, "SMALLINT"},
    {"STD_Item_Sequence", T::Int, 0, false, "INT"},
    {"STD_Item_Code", T::VarChar, 255, false, "VARCHAR(255)"},
    {"STD_Quantity", T::Double, 0, false, "FLOAT"},
    {"STD_Unit_Price", T::Money, 0, false, "MONEY"},
    {"STD_VAT_Ratio", T::Double, 0, false, "FLOAT"},
    {"STD_VAT_Included", T::Bool, 0, false, "BIT"},
    {"STD_Total_VAT", T::Money, 0, false, "MONEY"},
    {"STD_Total_Price", T::Money, 0, false, "MONEY"},
    {"STD_Operand", T::SmallInt, 0, false, "SMALLINT"},
    {"STD_WareHouse", T::Int, 0, false, "INT"},
    {"STD_IsMirror", T::Bool, 0, false, "BIT"},
    {"STD_Unique_Identifier", T::Int, 0, false, "INT"},
};
const char* const kSTOCKS_DKey[] = {"STD_Sequence", "STD_Sub_Sequence"};
const char* const kSTOCKS_DIdx0[] = {"STD_Item_Sequence"};
const char* const kSTOCKS_DIdx1[] = {"STD_Item_Code"};
const char* const kSTOCKS_DIdx2[] = {"STD_WareHouse"};
const char* const kSTOCKS_DIdx3[] = {"STD_IsMirror"};
const char* const kSTOCKS_DIdx4[] = {"STD_Unique_Identifier"};
// As in ORDERS_D, the column that leads the key has no index of its own, and the others are there
// for searches that start from an item, a warehouse or an identifier.
const IndexDef kSTOCKS_DIndexes[] = {
    {"IDX_STD_Item_Sequence", kSTOCKS_DIdx0, false},
    {"IDX_STD_Item_Code", kSTOCKS_DIdx1, false},
    {"IDX_STD_WareHouse", kSTOCKS_DIdx2, false},
    {"IDX_STD_IsMirror", kSTOCKS_DIdx3, false},
    {"IDX_STD_Unique_Identifier", kSTOCKS_DIdx4, false},
};

// Row 1, "ANA DEPO", is put in whenever this table is created, also by an upgrade or a repair.
// Code that adds warehouses has to leave number 1 to it.
const ColumnDef kWAREHOUSESColumns[] = {
    {"WRH_Sequence", T::Int, 0, true, "INT"},
    {"WRH_Description", T::VarChar, 255, false, "VARCHAR(255)"},
    {"WRH_Associated_Employee", T::Int, 0, false, "INT"},
    {"WRH_Fix", T::Bool, 0, false, "BIT"},
};
const char* const kWAREHOUSESKey[] = {"WRH_Sequence"};

// A line points to its account by two columns, a type in text and a number. The number means
// nothing by itself: 5 under one type and 5 under another are different accounts, so filter on
// both. The same holds for the source record. Debit and credit are separate amounts, and the
// layout does not check that a voucher balances.
const ColumnDef kVOUCHERSColumns[] = {
    {"VCH_Sequence", T::Int, 0, true, ""},
    {"VCH_Sub_Sequence", T::SmallInt, 0, true, ""},
    {"VCH_Date", T::DateTime, 0, false, ""},
    {"VCH_GL_Account", T::VarChar, 50, false, ""},
    {"VCH_Statement", T::VarChar, 255, false, ""},
    {"VCH_Voucher_Type", T::VarChar, 50, false, ""},
    {"VCH_Line_Type", T::VarChar, 50, false, ""},
    {"VCH_Relevant_Type", T::VarChar, 50, false, ""},
    {"VCH_Relevant_ID", T::Int, 0, false, ""},
    {"VCH_Source_Record_Type", T::VarChar, 50, false, ""},
    {"VCH_Source_Record_Sequence", T::Int, 0, false, ""},
    {"VCH_Case_Operation_ID", T::SmallInt, 0, false, ""},
    {"VCH_Debit", T::Money, 0, false, ""},
    {"VCH_Credit", T::Money, 0, false, ""},
    {"VCH_Payment_Type", T::Int, 0, false, "INT"},
};
const char* const kVOUCHERSKey[] = {"VCH_Sequence", "VCH_Sub_Sequence"};
const char* const kVOUCHERSIdx0[] = {"VCH_Date"};
const char* const kVOUCHERSIdx1[] = {"VCH_Voucher_Type"};
const char* const kVOUCHERSIdx2[] = {"VCH_Line_Type"};
const char* const kVOUCHERSIdx3[] = {"VCH_Relevant_Type"};
// The number alone also matches lines of other types, which then have to be read and sorted out;
// use this index only where the type is not known.
const char* const kVOUCHERSIdx4[] = {"VCH_Relevant_ID"};
const char* const kVOUCHERSIdx5[] = {"VCH_Source_Record_Type"};
const char* const kVOUCHERSIdx6[] = {"VCH_Source_Record_Sequence"};
const char* const kVOUCHERSIdx7[] = {"VCH_Case_Operation_ID"};
// Covers an account's sums (a customer's totals at every save of a delivered order): they
// are read from this index alone, only that account's lines, instead of every line of
// VOUCHERS under that number from the table.
const char* const kVOUCHERSIdx8[] = {"VCH_Relevant_Type", "VCH_Relevant_ID", "VCH_Debit", "VCH_Credit"};
// In IDX_VCH_Relevant_Sums the two columns a search fixes come first and the two amounts last.
// Were an amount to come first, the lines of one account would no longer lie together in the
// index.
const IndexDef kVOUCHERSIndexes[] = {
    {"IDX_VCH_Date", kVOUCHERSIdx0, false},
    {"IDX_VCH_Voucher_Type", kVOUCHERSIdx1, false},
    {"IDX_VCH_Line_Type", kVOUCHERSIdx2, false},
    {"IDX_VCH_Relevant_Type", kVOUCHERSIdx3, false},
    {"IDX_VCH_Relevant_ID", kVOUCHERSIdx4, false},
    {"IDX_VCH_Source_Record_Type", kVOUCHERSIdx5, false},
    {"IDX_VCH_Source_Record_Sequence", kVOUCHERSIdx6, false},
    {"IDX_VCH_Case_Operation_ID", kVOUCHERSIdx7, false},
    {"IDX_VCH_Relevant_Sums", kVOUCHERSIdx8, true},
};

} // namespace

// The span refers to a static array, so it is cheap to copy and stays valid until the program
// ends, as do pointers taken to its elements. createDatabase creates the tables in this order.
// Reading it from several threads needs no lock, because nothing here changes after it is set up.
std::span<const TableDef> tables()
{
    // The arrays above take effect only through a row here: without one, the table is not created,
    // and a database that has it is reported with an "extra table". A row has no place for a
    // foreign key, so links such as that from an order line to its item are for the program to
    // keep. An empty last field means no indexes besides the primary key.
    static const TableDef kTables[] = {
        {"CALLS", true, kCALLSColumns, kCALLSKey, std::span<const IndexDef>(kCALLSIndexes)},
        {"CLIDATA", true, kCLIDATAColumns, kCLIDATAKey, std::span<const IndexDef>(kCLIDATAIndexes)},
        {"PORTDEFS", false, kPORTDEFSColumns, kPORTDEFSKey, {}},
        {"CUSTOMERS", true, kCUSTOMERSColumns, kCUSTOMERSKey, std::span<const IndexDef>(kCUSTOMERSIndexes)},
        {"CSTEXTADDR", false, kCSTEXTADDRColumns, kCSTEXTADDRKey, {}},
        {"IDEPOSITS", false, kIDEPOSITSColumns, kIDEPOSITSKey, {}},
        {"REGIONS", true, kREGIONSColumns, kREGIONSKey, std::span<const IndexDef>(kREGIONSIndexes)},
        {"EMPLOYEES", true, kEMPLOYEESColumns, kEMPLOYEESKey, std::span<const IndexDef>(kEMPLOYEESIndexes)},
        {"PREFERENCES", false, kPREFERENCESColumns, kPREFERENCESKey, {}},
        {"SEQUENCER", false, kSEQUENCERColumns, kSEQUENCERKey, std::span<const IndexDef>(kSEQUENCERIndexes)},
        {"TRNSCONTROL", false, kTRNSCONTROLColumns, kTRNSCONTROLKey, {}},
        {"MSGQUEUE", false, kMSGQUEUEColumns, kMSGQUEUEKey, std::span<const IndexDef>(kMSGQUEUEIndexes)},
        {"FILEARCHIVE", false, kFILEARCHIVEColumns, kFILEARCHIVEKey, std::span<const IndexDef>(kFILEARCHIVEIndexes)},
        {"CROSSREFS", false, kCROSSREFSColumns, kCROSSREFSKey, {}},
        {"ORDERS_H", true, kORDERS_HColumns, kORDERS_HKey, std::span<const IndexDef>(kORDERS_HIndexes)},
        {"ORDERS_D", true, kORDERS_DColumns, kORDERS_DKey, std::span<const IndexDef>(kORDERS_DIndexes)},
        {"OPROPERTIES", false, kOPROPERTIESColumns, kOPROPERTIESKey, {}},
        {"OPAYMENTS", false, kOPAYMENTSColumns, kOPAYMENTSKey, std::span<const IndexDef>(kOPAYMENTSIndexes)},
        {"WORKSHOPLIST", false, kWORKSHOPLISTColumns, kWORKSHOPLISTKey, {}},
        {"WORKSHOPOWED", false, kWORKSHOPOWEDColumns, kWORKSHOPOWEDKey, {}},
        {"TABLEDEFS", false, kTABLEDEFSColumns, kTABLEDEFSKey, std::span<const IndexDef>(kTABLEDEFSIndexes)},
        {"TBLBASKET", false, kTBLBASKETColumns, kTBLBASKETKey, {}},
        {"TVTBASKET", false, kTVTBASKETColumns, kTVTBASKETKey, {}},
        {"RESERVATIONS", false, kRESERVATIONSColumns, kRESERVATIONSKey, std::span<const IndexDef>(kRESERVATIONSIndexes)},
        {"SCHEDULES", false, kSCHEDULESColumns, kSCHEDULESKey, {}},
        {"MDGROUPS", false, kMDGROUPSColumns, kMDGROUPSKey, {}},
        {"MASSDISPATCHS", false, kMASSDISPATCHSColumns, kMASSDISPATCHSKey, {}},
        {"ITEMS", true, kITEMSColumns, kITEMSKey, std::span<const IndexDef>(kITEMSIndexes)},
        {"CATEGORIES", true, kCATEGORIESColumns, kCATEGORIESKey, std::span<const IndexDef>(kCATEGORIESIndexes)},
        {"IPROPERTIES", false, kIPROPERTIESColumns, kIPROPERTIESKey, {}},
        {"IRECIPES", false, kIRECIPESColumns, kIRECIPESKey, {}},
        {"PROMOTIONS", false, kPROMOTIONSColumns, kPROMOTIONSKey, {}},
        {"STOCKS_H", false, kSTOCKS_HColumns, kSTOCKS_HKey, std::span<const IndexDef>(kSTOCKS_HIndexes)},
        {"STOCKS_D", false, kSTOCKS_DColumns, kSTOCKS_DKey, std::span<const IndexDef>(kSTOCKS_DIndexes)},
        {"WAREHOUSES", false, kWAREHOUSESColumns, kWAREHOUSESKey, {}},
        {"VOUCHERS", true, kVOUCHERSColumns, kVOUCHERSKey, std::span<const IndexDef>(kVOUCHERSIndexes)},
    };
    return kTables;
}


const ColumnDef* TableDef::column(QAnyStringView name) const
{
    for (const ColumnDef& c : columns)
        if (QAnyStringView::compare(name, QLatin1StringView(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Tells the program's helper tables from those of the layout. readLiveCatalogue leaves out what is
// named here, which keeps these tables from being reported as extra. A new helper table has to be
// added to this list, or a comparison will report it in each database that has it.
bool isOwnTable(QAnyStringView name)
{
    for (const char* own : {kOrphanWatchTable, kInstallKeysTable, kPinGuardTable, kCodeWatchTable, kCodeLargestTable})
        if (QAnyStringView::compare(name, QLatin1StringView(own), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns the layout of a table, or null for a name that is not in tables(), which includes an
// empty name. compareWithCatalogue relies on the null to recognise extra tables. The result points
// into the static array and stays valid.
const TableDef* findTable(QAnyStringView name)
{
    for (const TableDef& t : tables())
        if (QAnyStringView::compare(name, QLatin1StringView(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Null covers two cases, an unknown table and an unknown column in a known one. A caller that has
// to tell them apart should ask findTable first.
const ColumnDef* findColumn(QAnyStringView table, QAnyStringView column)
{
    const TableDef* t = findTable(table);
    // The check on `t` has to come first: calling column() through a null pointer would be
    // undefined.
    return t ? t->column(column) : nullptr;
}

// Lets a caller check names before it uses them. ("orders_h", "orh_ysorderid") gives true, since
// both steps ignore case; ("CALLS", "ORH_Type") gives false, because the column is looked for only
// in the table named.
bool isKnownColumn(QAnyStringView table, QAnyStringView column)
{
    return findColumn(table, column) != nullptr;
}

} // namespace Schema
