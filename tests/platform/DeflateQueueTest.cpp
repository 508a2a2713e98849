#include "platform/print/internal/DeflateQueue.h"
#include "platform/print/internal/PdfOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Streams unlike one another, of different lengths, as sheets' contents are.
std::vector<std::string> Streams(int count) {
    std::vector<std::string> streams;
    unsigned seed = 7;
    for (int i = 0; i < count; ++i) {
        std::string text;
        const int lines = 20 + (i * 37) % 300;
        for (int line = 0; line < lines; ++line) {
            seed = seed * 1103515245u + 12345u;
            text += "BT /F1 7.8 Tf " + std::to_string(i) + " " + std::to_string(seed % 9973) +
                    " Td (line " + std::to_string(line) + ") Tj ET\n";
        }
        streams.push_back(text);
    }
    return streams;
}

std::string Deflated(const std::string& data) {
    pdf::CDeflater deflater;
    std::string out;
    EXPECT_TRUE(deflater.Compress(data, &out));
    return out;
}

} // namespace

// Whatever the number of workers, each stream comes back compressed as the writer's own
// deflater makes it, in the order given, with never more in the queue than its bound.
TEST(DeflateQueue, StreamsComeBackInTheirOrderAsTheyWouldInline) {
    const std::vector<std::string> streams = Streams(40);
    for (unsigned workers : {0u, 1u, 3u}) {
        SCOPED_TRACE(workers);
        pdf::CDeflateQueue queue(workers);
        std::vector<std::string> results;
        size_t most = 0, waiting = 0;
        std::string compressed;
        for (const std::string& stream : streams) {
            while (queue.Full()) {
                ASSERT_TRUE(queue.TakeOldest(&compressed));
                results.push_back(compressed);
                --waiting;
            }
            std::string data = stream;
            queue.Push(data);
            EXPECT_TRUE(data.empty());
            most = std::max(most, ++waiting);
        }
        while (!queue.Empty()) {
            ASSERT_TRUE(queue.TakeOldest(&compressed));
            results.push_back(compressed);
        }
        ASSERT_EQ(results.size(), streams.size());
        for (size_t i = 0; i < streams.size(); ++i)
            EXPECT_TRUE(results[i] == Deflated(streams[i])) << "stream " << i;
        EXPECT_EQ(most, workers == 0 ? 1u : workers * 2 + 1);
    }
}

// Workers are woken only as the streams waiting need them: a stream handed over while
// every worker sleeps, one at a time or after a pause, is still compressed, and a burst
// wakes enough of them to drain it (a stream left waiting would hang TakeOldest).
TEST(DeflateQueue, AStreamHandedOverWhileEveryWorkerSleepsIsCompressed) {
    const std::vector<std::string> streams = Streams(24);
    pdf::CDeflateQueue queue(3);
    std::string compressed;
    for (size_t i = 0; i < 8; ++i) {
        std::string data = streams[i];
        queue.Push(data);
        ASSERT_TRUE(queue.TakeOldest(&compressed));
        EXPECT_TRUE(compressed == Deflated(streams[i])) << "stream " << i;
        if (i % 3 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // all asleep again
    }
    for (size_t i = 8; i < streams.size();) {
        while (!queue.Full() && i < streams.size()) {
            std::string data = streams[i++];
            queue.Push(data);
        }
        while (!queue.Empty()) {
            ASSERT_TRUE(queue.TakeOldest(&compressed));
        }
        EXPECT_TRUE(compressed == Deflated(streams[i - 1]));
    }
}

// Without workers a stream is compressed as it is handed over; with them, dropping the
// queue (a document abandoned) leaves nothing of it for the next document.
TEST(DeflateQueue, InlineIsReadyAtOnceAndClearLeavesNothingBehind) {
    const std::vector<std::string> streams = Streams(8);
    pdf::CDeflateQueue inline_(0);
    std::string data = streams[0];
    inline_.Push(data);
    EXPECT_TRUE(inline_.OldestReady());
    EXPECT_TRUE(inline_.Full());

    pdf::CDeflateQueue queue(2);
    for (int i = 0; i < 5; ++i) {
        data = streams[size_t(i)];
        queue.Push(data);
    }
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    data = streams[7];
    queue.Push(data);
    std::string compressed;
    ASSERT_TRUE(queue.TakeOldest(&compressed));
    EXPECT_TRUE(compressed == Deflated(streams[7]));
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.TakeOldest(&compressed));
}
