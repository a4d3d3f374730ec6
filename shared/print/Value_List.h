#pragma once

#include "PrintLayout.h"

#include <vector>

namespace PrintForms {

// The values a caller sets for one document, in the order given: at most kMaxValues (1024),
// later ones are ignored. The same code may occur with many rows.
class Value_List
{
public:
    // Appends a value while fewer than kMaxValues are held; false when it was ignored.
    bool Set_Data(int code, int row, const QString& value);
    void Clear() { m_values.clear(); }
    const std::vector<Field_Value>& Values() const { return m_values; }

private:
    std::vector<Field_Value> m_values;
};

} // namespace PrintForms
