// Streams compressed on worker threads while the caller goes on: each stream handed over
// is deflated by one of the workers, and the results come back in the order the streams
// were given. At most a few streams are in the queue at once, so memory stays flat
// however long the document. Without a core to spare there are no workers, and each
// stream is compressed in the caller's thread when it is handed over.
#pragma once

#include "platform/print/internal/PdfOutput.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pdf {

class CDeflateQueue {
public:
    // workers: threads to compress on; 0 compresses in the caller's thread.
    explicit CDeflateQueue(unsigned workers);
    ~CDeflateQueue();
    CDeflateQueue(const CDeflateQueue&) = delete;
    CDeflateQueue& operator=(const CDeflateQueue&) = delete;

    // Workers for a process that may use the cores it is allowed to run on: one fewer
    // than those, the caller's own thread being the other, and at most three.
    static unsigned WorkersForThisProcess();
    // The most streams a queue of the most workers holds (Full): enough that no worker
    // waits for the next sheet, few enough that memory stays flat.
    static constexpr size_t STREAMS_PER_WORKER = 2;
    static constexpr unsigned MOST_WORKERS = 3;
    static constexpr size_t MOST_QUEUED = STREAMS_PER_WORKER * MOST_WORKERS + 1;

    // True when another stream would exceed the queue's bound: take the oldest first.
    bool Full() const;
    bool Empty() const;
    // Hands data over to be compressed; data is left empty (or holds a buffer to reuse).
    void Push(std::string& data);
    // Whether the oldest stream's result is there, without waiting.
    bool OldestReady() const;
    // Waits for the oldest stream's result and takes it: false when it could not be
    // compressed (no memory), else the compressed bytes in out.
    bool TakeOldest(std::string* out);
    // Drops every stream in the queue, waiting for those being compressed.
    void Clear();

private:
    struct CTask {
        std::string data;
        std::string compressed;
        bool taken = false; // a worker is on it
        bool done = false;
        bool ok = false;
    };

    void Work();

    const size_t m_bound;
    CDeflater m_inline; // without workers
    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // a task to take, or stopping
    mutable std::condition_variable m_done;
    std::deque<std::unique_ptr<CTask>> m_tasks;  // oldest first
    std::vector<std::unique_ptr<CTask>> m_spare; // finished tasks, their buffers kept
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
    // A worker is woken only when those awake would leave a stream waiting: a wake-up
    // costs the caller a system call and more on a virtual machine, once a sheet.
    size_t m_untaken = 0;  // streams no worker is on yet
    size_t m_sleeping = 0; // workers waiting for m_wake
    size_t m_wakeups = 0;  // of those, how many have been told to go on
};

} // namespace pdf
