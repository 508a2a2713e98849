#include "platform/print/internal/DeflateQueue.h"

#include <algorithm>
#include <utility>

#include <sched.h>

namespace pdf {

CDeflateQueue::CDeflateQueue(unsigned workers)
    : m_bound(workers == 0 ? 1 : workers * STREAMS_PER_WORKER + 1) {
    for (unsigned i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { Work(); });
}

CDeflateQueue::~CDeflateQueue() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

unsigned CDeflateQueue::WorkersForThisProcess() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    if (cores <= 1)
        return 0;
    return std::min(unsigned(cores - 1), MOST_WORKERS);
}

bool CDeflateQueue::Full() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.size() >= m_bound;
}

bool CDeflateQueue::Empty() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.empty();
}

void CDeflateQueue::Push(std::string& data) {
    std::unique_lock<std::mutex> lock(m_mutex);
    std::unique_ptr<CTask> task;
    if (m_spare.empty()) {
        task = std::make_unique<CTask>();
    } else {
        task = std::move(m_spare.back());
        m_spare.pop_back();
    }
    task->taken = task->done = task->ok = false;
    std::swap(task->data, data);
    data.clear();
    CTask* added = task.get();
    m_tasks.push_back(std::move(task));
    if (m_threads.empty()) {
        lock.unlock();
        added->ok = m_inline.Compress(added->data, &added->compressed);
        added->done = added->taken = true;
        return;
    }
    // Each worker awake takes the next stream when it is done with its own, so one more
    // is woken only when the streams waiting outnumber them. With none awake, the first
    // stream wakes one: a stream never waits while every worker sleeps.
    ++m_untaken;
    const size_t awake = m_threads.size() - m_sleeping + m_wakeups;
    const bool wake = m_untaken > awake && m_sleeping > m_wakeups;
    if (wake)
        ++m_wakeups;
    lock.unlock();
    if (wake)
        m_wake.notify_one();
}

bool CDeflateQueue::OldestReady() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_tasks.empty() && m_tasks.front()->done;
}

bool CDeflateQueue::TakeOldest(std::string* out) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_tasks.empty())
        return false;
    m_done.wait(lock, [this] { return m_tasks.front()->done; });
    std::unique_ptr<CTask> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    const bool ok = task->ok;
    std::swap(*out, task->compressed);
    m_spare.push_back(std::move(task));
    return ok;
}

void CDeflateQueue::Clear() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Nobody takes what is not taken yet; what a worker is on is waited for.
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if (!(*it)->taken) {
            m_spare.push_back(std::move(*it));
            it = m_tasks.erase(it);
            --m_untaken;
        } else {
            ++it;
        }
    }
    m_done.wait(lock, [this] {
        return std::all_of(m_tasks.begin(), m_tasks.end(),
                           [](const std::unique_ptr<CTask>& task) { return task->done; });
    });
    for (std::unique_ptr<CTask>& task : m_tasks)
        m_spare.push_back(std::move(task));
    m_tasks.clear();
}

void CDeflateQueue::Work() {
    CDeflater deflater; // each worker its own: a compressor serves one thread at a time
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stopping)
            return;
        CTask* task = nullptr;
        for (const std::unique_ptr<CTask>& waiting : m_tasks)
            if (!waiting->taken) {
                task = waiting.get();
                break;
            }
        if (!task) {
            // Asleep until a stream is handed over that the workers awake would leave
            // waiting (Push), or the queue stops.
            ++m_sleeping;
            m_wake.wait(lock, [this] { return m_stopping || m_wakeups > 0; });
            --m_sleeping;
            if (m_wakeups > 0)
                --m_wakeups;
            continue;
        }
        task->taken = true;
        --m_untaken;
        lock.unlock();
        const bool ok = deflater.Compress(task->data, &task->compressed);
        lock.lock();
        task->ok = ok;
        task->done = true;
        m_done.notify_all();
    }
}

} // namespace pdf
