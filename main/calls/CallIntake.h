#pragma once
// What the host link hands on: every call record and line event it receives, parsed. The call
// intake implements it; the link owns nothing of it. Called on the UI thread, from inside the
// link's handling of a host line (a request may be outstanding meanwhile: the intake may run
// local event loops, and the link's waits keep going).

#include "CallerIdProtocol.h"

#include <QDateTime>
#include <QList>

class CallIntake
{
public:
    virtual ~CallIntake() = default;

    // A call record whose caller number starts with a positive number (records without one
    // never arrive here). Returns true when a call was stored, or kept to be stored later: the
    // link then has the call list rebuilt. Errors stay inside the intake.
    virtual bool Take_Call(const CallerIdProtocol::Call_Record& record) = 0;

    // A call taken from the host and not stored yet (the database did not answer), and when
    // it was taken.
    struct Waiting_Call {
        CallerIdProtocol::Call_Record record;
        QDateTime taken;
    };
    // The calls waiting to be stored, oldest first; the call list shows them above the stored.
    virtual QList<Waiting_Call> Waiting_Calls() const { return {}; }

    // A line event of a call; whatever the event word says (the intake decides which words
    // change a stored call).
    virtual void Take_Line_Event(const CallerIdProtocol::Line_Event_Record& event) = 0;
};
