#pragma once

#include <QString>
#include <functional>
#include <optional>

// The web-service account of an employee, as the web ordering router knows it: its unique id,
// nothing when the employee has none (or no router is logged in). The dispatch windows show it
// beside a courier's name and ask for it before a dispatch may be made with the service.
using Service_Account_Lookup = std::function<std::optional<QString>(long employee)>;
