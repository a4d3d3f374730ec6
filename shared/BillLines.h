#pragma once

#include <QString>
#include <QVariantList>
#include <QtGlobal>
#include <functional>
#include <vector>

// One rule for a bill saved from several places (tills, handhelds, the main program's editor):
// a save writes the difference between what its window loaded and what it shows now, applied
// under the order's lock to what is stored now. Lines are matched by ORD_Unique_Identifier
// (with the rank among equal identifiers, for old rows that share one). A line is never written
// back as it was loaded: a line this window did not change keeps what is stored now, or stays
// gone. A line changed here that another workstation changed differently or removed meanwhile,
// or removed here after another workstation changed it, refuses the whole save.
//
// The planner only compares; each program reads and writes its own rows. Apply_Plan moves the
// stored rows of ORDERS_D and OPROPERTIES to the plan's numbers; the caller then inserts the
// window's rows where the plan says.
namespace BillLines {

struct Window_Line {
    int Loaded = -1;      // the index of the row it was loaded as, -1 for a line made here
    bool Changed = false; // differs from what it was loaded as
};

struct Input {
    std::vector<qint32> Loaded; // identifiers of the rows as the window loaded them
    std::vector<qint32> Stored; // identifiers of the rows stored now, in their order
    std::vector<Window_Line> Window;
    // Stored row `stored` equals loaded row `loaded` (nobody changed it meanwhile).
    std::function<bool(size_t stored, size_t loaded)> Stored_Is_Loaded;
    // A row stored elsewhere since the load may stand for loaded row `loaded` under a new
    // identifier (a line merged into another gets one): removing the loaded row here is then
    // refused rather than taken as removed on both sides. None: never.
    std::function<bool(size_t stored, size_t loaded)> May_Replace;
};

enum class Conflict_Kind {
    Changed_Both,       // changed here and elsewhere (two +1s on one line included: refused, not guessed)
    Removed_Elsewhere,  // changed here, removed elsewhere
    Changed_Elsewhere,  // removed here, changed elsewhere
};

struct Conflict {
    Conflict_Kind Kind = Conflict_Kind::Changed_Both;
    int Line = -1;   // the window's line, -1 when it was removed here
    int Loaded = -1; // the loaded row
};

struct Entry {
    bool Keep = false; // a stored row kept as it is
    int Stored = -1;   // its index in Input::Stored; for a line written anew, the stored row it
                       // replaces (deleted first), -1 for none
    int Line = -1;     // the window's line written anew (Keep false), or the line it stands for
};

struct Plan {
    std::vector<Entry> Rows;  // in their new order: the window's, each row added elsewhere after the
                              // stored row before it
    std::vector<int> Dropped; // stored rows deleted (removed here, or replaced by a line written anew)
    std::vector<Conflict> Conflicts;
    // The bill stored after the save differs from the window's lines (another workstation's
    // rows were met): the window shows the stored bill again.
    bool Others_Met = false;
    bool Refused() const { return !Conflicts.empty(); }
};

Plan Plan_Save(const Input& in);

// Row `row` of the plan, a stored row kept as it is, is written anew from the caller's line
// `line` in its place: a change of the whole bill's terms (its customer's ratio) reprices the
// rows another workstation stored meanwhile too, under the same lock.
void Write_Anew(Plan& plan, size_t row, int line);

// Who changed a bill meanwhile, as a refusal names it: the web change (only on an order that
// came from the web ordering service), a terminal that names itself on the stored header (its
// name, when known), or a writer the stored rows do not tell.
enum class Header_Writer { Web_Order, Other_Terminal, Unknown };
struct Writer {
    Header_Writer Kind = Header_Writer::Other_Terminal;
    QString Terminal; // the terminal's name as stored, for Other_Terminal; may be empty
};
// "web siparişinden", "KASA-2 terminalinde" (or "başka bir terminalde"), "başka bir yerde".
QString Writer_Words(const Writer& by);

// The Turkish message of a refused save, naming the first conflicting line and its writer.
QString Conflict_Message(const Conflict& c, const QString& lineName, const Writer& by = {});

// The Turkish message of a save refused for a header field changed here and elsewhere since the
// window loaded it, naming the field (its caption) and the writer.
QString Header_Conflict_Message(const QString& fieldName, const Writer& by);

// Runs the plan's deletions and moves on the order's stored rows (`stored_subs[i]`: the
// ORD_Sub_Sequence of stored row i) through `run`, so that kept rows stand at their new numbers
// (1, 2, ...); moves go through negative numbers so no two rows share a number on the way.
// Rows the plan writes anew are the caller's to insert at their numbers afterwards.
void Apply_Plan(const Plan& plan, const std::vector<int>& storedSubs, qint64 order,
                const std::function<void(const QString& sql, const QVariantList& binds)>& run);

} // namespace BillLines
