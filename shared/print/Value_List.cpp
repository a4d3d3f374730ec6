/*
 * Collects a document's values in a vector, in call order, up to a fixed limit.
 */
#include "Value_List.h"

namespace PrintForms {

bool Value_List::Set_Data(int code, int row, const QString& value)
{
    if (m_values.size() >= size_t(kMaxValues))
        return false;
    m_values.push_back(Field_Value{code, row, value});
    return true;
}

} // namespace PrintForms
