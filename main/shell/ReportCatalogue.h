#pragma once

#include <QString>
#include <vector>

// The catalogue of the numbered reports of the report centre: each report's code, title,
// group and place. The report centre knows a report only by its code. Pure.
namespace ReportCatalogue {

struct Report {
    int code = 0;
    QString title;
};

struct Group {
    QString title;
    std::vector<Report> reports; // in menu order, which is not the order of the codes
};

// The root's caption.
QString Root_Title();
// The seven groups in menu order.
const std::vector<Group>& Groups();

// Report codes are 100 and above; the root and the groups carry no code (read as 0).
inline bool Is_Report_Code(int tag)
{
    return tag >= 100;
}

} // namespace ReportCatalogue
