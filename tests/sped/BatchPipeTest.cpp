// The hand-over between a generation's reading and its writing thread: every batch is written in
// order, a failure of the writer reaches the reader (never a hang, never a silent success), and a
// reader that stops early leaves nothing running.
#include "sped/BatchPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(BatchPipe, WritesEveryBatchInOrder)
{
    std::vector<int> written;
    {
        sped::BatchPipe<std::vector<int>> pipe([&](std::vector<int>& b) { written.insert(written.end(), b.begin(), b.end()); },
                                               2);
        for (int i = 0; i < 1000; i += 10) {
            std::vector<int> batch;
            for (int k = i; k < i + 10; ++k)
                batch.push_back(k);
            pipe.put(std::move(batch));
        }
        pipe.finish();
    }
    ASSERT_EQ(written.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(written[size_t(i)], i);
}

TEST(BatchPipe, AWriterFailureReachesTheReader)
{
    // The writer fails on its third batch (a full disk, say): a later put() or finish() says so.
    std::atomic<int> seen{0};
    sped::BatchPipe<int> pipe([&](int&) {
        if (++seen == 3)
            throw std::runtime_error("disco cheio");
    }, 1);
    bool reported = false;
    try {
        for (int i = 0; i < 100000; ++i)
            pipe.put(int(i));
        pipe.finish();
    } catch (const std::runtime_error& e) {
        reported = std::string(e.what()) == "disco cheio";
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(seen.load(), 3);  // nothing more was written after the failure
}

TEST(BatchPipe, AReaderThatStopsEarlyLeavesNothingRunning)
{
    // The reader's own failure (a database error) unwinds through the pipe: its destructor drops
    // what waits and waits for the writer, which may be busy with a batch.
    std::atomic<int> seen{0};
    try {
        sped::BatchPipe<int> pipe([&](int&) { ++seen; }, 4);
        pipe.put(1);
        pipe.put(2);
        throw std::runtime_error("erro do banco");
    } catch (const std::runtime_error&) {
    }
    EXPECT_LE(seen.load(), 2);
}

} // namespace
