/*
 * Keeps metafile bytes in one process-wide map, guarded by a mutex that every operation holds from
 * start to end. An entry stays in memory from Add until Remove, and readers get a copy, never a
 * pointer into the map.
 */
#include "MetafileTable.h"

#include <cstring>
#include <map>
#include <mutex>

namespace zebrik::MetafileTable {

namespace {

struct Table {
    std::mutex lock;
    std::map<uint32_t, std::vector<uint8_t>> metafiles;
    uint32_t next = 1;
};

Table& The_Table()
{
    static Table table;
    return table;
}

} // namespace

uint32_t Add(std::vector<uint8_t> bytes)
{
    Table& t = The_Table();
    std::lock_guard guard(t.lock);
    // Leaves at least one non-zero id free, so the search below must end.
    if (t.metafiles.size() >= 0xFFFFFFFEu)
        return 0;
    // After 0xFFFFFFFF the unsigned counter wraps to 0, which is skipped along with ids still in
    // use.
    while (t.next == 0 || t.metafiles.count(t.next))
        ++t.next;
    const uint32_t id = t.next++;
    t.metafiles.emplace(id, std::move(bytes));
    return id;
}

size_t Size(uint32_t id)
{
    Table& t = The_Table();
    std::lock_guard guard(t.lock);
    const auto it = t.metafiles.find(id);
    return it == t.metafiles.end() ? 0 : it->second.size();
}

size_t Copy(uint32_t id, void* buffer, size_t size)
{
    Table& t = The_Table();
    std::lock_guard guard(t.lock);
    const auto it = t.metafiles.find(id);
    if (it == t.metafiles.end() || buffer == nullptr || size < it->second.size())
        return 0;
    std::memcpy(buffer, it->second.data(), it->second.size());
    return it->second.size();
}

bool Remove(uint32_t id)
{
    Table& t = The_Table();
    std::lock_guard guard(t.lock);
    return t.metafiles.erase(id) > 0;
}

} // namespace zebrik::MetafileTable
