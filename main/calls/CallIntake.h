#pragma once
// What the host link hands on: every call record and line event it receives, parsed. The call
// intake implements it; the link owns nothing of it. Called on the UI thread, from inside the
// link's handling of a host line (a request may be outstanding meanwhile: the intake may run
// local event loops, and the link's waits keep going).

#include "CallerIdProtocol.h"

class CallIntake
{
public:
    virtual ~CallIntake() = default;

    // A call record whose caller number starts with a positive number (records without one
    // never arrive here). Returns true when a call was stored: the link then has the call list
    // rebuilt. Errors stay inside the intake.
    virtual bool Take_Call(const CallerIdProtocol::Call_Record& record) = 0;

    // A line event of a call; whatever the event word says (the intake decides which words
    // change a stored call).
    virtual void Take_Line_Event(const CallerIdProtocol::Line_Event_Record& event) = 0;
};
