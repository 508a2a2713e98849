/*
 * Makes font subsets on a worker thread while sheets are still being drawn. SheetWritten decides
 * when a font's glyph set is steady and queues a job through Start; Work runs the jobs one at a
 * time, and Take hands out a result or waits for it. The watches and the sheet count belong to the
 * calling thread and take no lock, while the jobs, m_making and m_stopping are shared under
 * m_mutex.
 */
#include "platform/print/internal/PdfSubsetsAside.h"

#include "platform/print/internal/DeflateQueue.h"
#include "platform/print/internal/PdfFont.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

namespace pdf {

namespace {

std::atomic<CSubsetsAside::CProbe> g_probe{nullptr};

void Tell(CSubsetsAside::CEvent event) {
    if (CSubsetsAside::CProbe probe = g_probe.load())
        probe(event);
}

} // namespace

void CSubsetsAside::SetProbe(CProbe probe) {
    g_probe.store(probe);
}

CSubsetsAside::CSubsetsAside() : m_enabled(CDeflateQueue::WorkersForThisProcess() > 0) {}

CSubsetsAside::~CSubsetsAside() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
        m_wake.notify_all(); // under the lock, as a thread checker would have it
    }
    // Joined after the lock is released, since Work needs the mutex to finish its job and see
    // m_stopping.
    if (m_thread.joinable())
        m_thread.join();
}

void CSubsetsAside::SheetWritten(const std::vector<std::unique_ptr<CFont>>& fonts) {
    ++m_sheets;
    if (!m_enabled)
        return;
    if (m_watches.size() < fonts.size())
        m_watches.resize(fonts.size());
    for (size_t font = 0; font < fonts.size(); ++font) {
        CWatch& watch = m_watches[font];
        const size_t glyphs = fonts[font]->GlyphCount();
        // Comparing counts is enough, because a font's set only grows.
        if (glyphs != watch.glyphs) {
            watch.glyphs = glyphs;
            watch.steadySheets = 0;
            continue;
        }
        if (watch.steadySheets < STEADY_SHEETS)
            ++watch.steadySheets;
        // A font with 40 glyphs from sheet 1 on is steady at sheet 3 and starts then; nextSheet
        // becomes 11 and the gap 16. If it grows at sheet 4 it is steady again at 6, but waits
        // until 11, and the next start after that until 27.
        if (watch.steadySheets < STEADY_SHEETS || glyphs == watch.startedGlyphs ||
            m_sheets < watch.nextSheet || HasJob(font))
            continue;
        watch.startedGlyphs = glyphs;
        watch.nextSheet = m_sheets + watch.gap;
        watch.gap = std::min(watch.gap * 2, MOST_GAP);
        Start(font, *fonts[font]);
    }
}

bool CSubsetsAside::HasJob(size_t font) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_jobs.begin(), m_jobs.end(), [font](const std::shared_ptr<CJob>& job) {
        return job->font == font && !job->done;
    });
}

// The job carries its own key, so the worker never reads the CFont, which may gain glyphs
// meanwhile.
void CSubsetsAside::Start(size_t font, const CFont& from) {
    auto job = std::make_shared<CJob>();
    job->font = font;
    job->key = from.SubsetKey();
    job->cidKeyed = from.CidKeyed();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A subset made before of this font is of fewer glyphs than the document will end
        // with: a set only grows.
        m_jobs.erase(std::remove_if(
                         m_jobs.begin(), m_jobs.end(),
                         [font](const std::shared_ptr<CJob>& made) { return made->font == font; }),
                     m_jobs.end());
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { Work(); });
            } catch (const std::system_error&) {
                // No thread to be had: the subsets are made at the end, as without a core
                // to spare.
                m_enabled = false;
                return;
            }
        }
        m_jobs.push_back(std::move(job));
        m_wake.notify_one();
    }
    // Told outside the lock, as a probe may wait; the worker can therefore tell Started before
    // Queued is told.
    Tell(CEvent::Queued);
}

std::shared_ptr<const CSubsetProgram> CSubsetsAside::Take(const CSubsetKey& key) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto found = std::find_if(m_jobs.begin(), m_jobs.end(),
                              [&key](const std::shared_ptr<CJob>& job) { return job->key == key; });
    if (found == m_jobs.end())
        return nullptr;
    std::shared_ptr<CJob> job = std::move(*found);
    m_jobs.erase(found);
    // Already erased from the list, so the worker cannot start it while the caller makes the same
    // subset.
    if (!job->started)
        return nullptr;
    m_done.wait(lock, [&job] { return job->done; });
    // Null also when the cache already held the key or the subset could not be made.
    std::shared_ptr<const CSubsetProgram> made = std::move(job->made);
    lock.unlock();
    if (made)
        Tell(CEvent::Taken);
    return made;
}

void CSubsetsAside::Forget() {
    m_watches.clear();
    m_sheets = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.clear();
}

void CSubsetsAside::End() {
    Forget();
    std::unique_lock<std::mutex> lock(m_mutex);
    // With the list emptied, no other job can follow the one in m_making.
    m_done.wait(lock, [this] { return !m_making; });
}

void CSubsetsAside::Work() {
    CDeflater deflater; // the window's thread deflates with its own
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        std::shared_ptr<CJob> job;
        // Finished jobs stay listed for Take and are skipped here; stopping leaves job null, which
        // ends the thread.
        m_wake.wait(lock, [&] {
            if (m_stopping)
                return true;
            for (const std::shared_ptr<CJob>& waiting : m_jobs) {
                if (!waiting->started) {
                    job = waiting;
                    return true;
                }
            }
            return false;
        });
        if (!job)
            return;
        // Set under the same lock as the choice, so Take and End never see a chosen job as idle.
        job->started = true;
        m_making = job;
        lock.unlock();
        Tell(CEvent::Started);
        // A subset kept from an earlier document is found at the end without making it.
        std::shared_ptr<const CSubsetProgram> made;
        if (!CSubsetCache::Get().Holds(job->key))
            made = MakeSubset(job->key, job->cidKeyed, deflater);
        Tell(CEvent::Made);
        lock.lock();
        job->made = std::move(made);
        job->done = true;
        m_making.reset();
        // Take and End wait here for different conditions, hence all are woken.
        m_done.notify_all();
    }
}

} // namespace pdf
