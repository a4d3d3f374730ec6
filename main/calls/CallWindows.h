#pragma once

#include "FormDefineNumber.h"
#include "FormNewCall.h"
#include "Intake.h"

#include <functional>

// The call windows of the main program: new-call pop-ups and unknown-number windows made for
// the intake, shown top-most (beside or beneath a question box that is open: CallWindowShow).
class CallWindows : public ModuleCallManuplate::Call_Windows
{
public:
    CallWindows(ModuleCallManuplate::Intake& intake, FormNewCall::Host popupHost, FormDefineNumber::Setup defineSetup,
                std::function<void()> buildCallList);

    QObject* Open_New_Call(int slot, const ModuleCallManuplate::Popup_Data& data) override;
    QObject* Open_Define_Number(int slot, long call, bool duplicated) override;
    QObject* Open_Waiting_Call(int slot, const ModuleCallManuplate::Popup_Data& data) override;
    void Close_Window(QObject* window) override;
    void Line_Event(QObject* window, const QString& event, long duration) override;
    void Build_CallList() override;

private:
    ModuleCallManuplate::Intake& m_intake;
    FormNewCall::Host m_popupHost;
    FormDefineNumber::Setup m_defineSetup;
    std::function<void()> m_buildCallList;
};
