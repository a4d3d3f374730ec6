#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The metafiles of handle mode, kept inside the library under 32-bit ids because the
// picture record's handle field cannot hold a pointer. Ids start at 1, are never 0 and are
// not handed out again while in use. Safe to call from any thread.
namespace zebrik::MetafileTable {

// Keeps the bytes and returns their id; 0 when no id is free.
uint32_t Add(std::vector<uint8_t> bytes);

// The size in bytes of a kept metafile, 0 for an unknown id.
size_t Size(uint32_t id);

// Copies a kept metafile into `buffer` when `size` is large enough; its size, else 0.
size_t Copy(uint32_t id, void* buffer, size_t size);

// Frees a kept metafile; false for an unknown id.
bool Remove(uint32_t id);

} // namespace zebrik::MetafileTable
