// Runs every file of the fuzz corpus folders (seeds and every reproducer of a past finding)
// through the fuzz targets; a finding aborts the program.
#include "FuzzTargets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

std::size_t Replay(const std::string& folder, int (*target)(const std::uint8_t*, std::size_t))
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        target(bytes.data(), bytes.size());
    }
    return files.size();
}

} // namespace

TEST(FuzzReplay, InflateCorpus)
{
    EXPECT_GT(Replay(ORDOLIN_CORPUS_DIR "/inflate", FuzzInflateOne), 0u);
}

TEST(FuzzReplay, PngCorpus)
{
    EXPECT_GT(Replay(ORDOLIN_CORPUS_DIR "/png", FuzzPngOne), 0u);
    EXPECT_GT(Replay(ORDOLIN_PNGSUITE_DIR, FuzzPngOne), 0u);
}

TEST(FuzzReplay, ReaderCorpora)
{
    struct Target {
        const char* folder;
        int (*entry)(const std::uint8_t*, std::size_t);
    } targets[] = {{"bmp", FuzzBmpOne}, {"gif", FuzzGifOne}, {"ico", FuzzIcoOne}, {"chain", FuzzChainOne}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.folder);
        EXPECT_GT(Replay(std::string(ORDOLIN_CORPUS_DIR) + "/" + t.folder, t.entry), 0u);
        // The pictures made by independent tools are seeds of every target.
        EXPECT_GT(Replay(ORDOLIN_FIXTURES_DIR, t.entry), 0u);
    }
    EXPECT_GT(Replay(ORDOLIN_PNGSUITE_DIR, FuzzChainOne), 0u);
}
