// The subsets of a document's fonts made on a thread of their own while the document is
// still drawn, so that its end finds the subset of each font ready instead of making it
// then: subsetting a large face (a CJK fallback of 65,000 glyphs) takes milliseconds that
// would otherwise be spent, on the window's thread, after the last sheet.
//
// A font's subset is made aside once its set of glyphs has stopped growing for a few
// sheets; again only when the set has grown since and is steady again, and then only
// after twice as many sheets as the time before, so that however the set grows a document
// of n sheets makes at most about log2(n) subsets of a font aside. One subset is made at
// a time. A process allowed a single core makes nothing aside: the work would only slow
// the drawing down.
#pragma once

#include "platform/print/internal/PdfOutput.h"
#include "platform/print/internal/PdfSubset.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pdf {

class CFont;

class CSubsetsAside {
public:
    CSubsetsAside();
    // Waits for the subset being made, if any, and ends the thread.
    ~CSubsetsAside();
    CSubsetsAside(const CSubsetsAside&) = delete;
    CSubsetsAside& operator=(const CSubsetsAside&) = delete;

    // After each sheet of the document: starts the subsets of the fonts (the document's,
    // in the order of their names) whose glyphs have been steady long enough.
    void SheetWritten(const std::vector<std::unique_ptr<CFont>>& fonts);
    // The subset of exactly key if one was made aside: taken when it is ready, waited for
    // while it is being made. Null when none was, or one only waiting to be made (the
    // caller makes it at once, sooner than the thread would start it).
    std::shared_ptr<const CSubsetProgram> Take(const CSubsetKey& key);
    // Forgets the document: the subsets waiting or made are dropped, the one being made is
    // left to end, unused.
    void Forget();
    // Forgets the document and waits for the subset being made: once a document has ended,
    // nothing of it runs on.
    void End();

    // What tests observe: a subset handed to the thread, started and made there, or taken
    // at the end of a document.
    enum class CEvent { Queued, Started, Made, Taken };
    using CProbe = void (*)(CEvent);
    // Called as each of those happens, on the thread where it does (the caller's for
    // Queued and Taken); it may wait there.
    static void SetProbe(CProbe probe);

private:
    // Sheets without a new glyph before a font's subset is made aside: a set that has not
    // grown for two sheets mostly stays as it is.
    static constexpr unsigned STEADY_SHEETS = 2;
    // Sheets after one subset of a font is started before the next may be, doubled each
    // time: at most about log2(sheets / 8) + 1 subsets of a font a document, whose cost
    // beside the document's own drawing stays small however its glyphs grow.
    static constexpr unsigned FIRST_GAP = 8;
    static constexpr unsigned MOST_GAP = 1u << 24;

    struct CJob {
        size_t font;
        CSubsetKey key;
        bool cidKeyed = false;
        bool started = false;
        bool done = false;
        std::shared_ptr<const CSubsetProgram> made;
    };
    // What is known of one font: its glyphs at the last sheet, for how many sheets they
    // have not grown, how many there were in the last subset started, and the sheet before
    // which no other starts.
    struct CWatch {
        size_t glyphs = 0;
        unsigned steadySheets = 0;
        size_t startedGlyphs = 0;
        unsigned nextSheet = 0;
        unsigned gap = FIRST_GAP;
    };

    void Start(size_t font, const CFont& from);
    bool HasJob(size_t font) const;
    void Work();

    bool m_enabled;
    // The window's thread only.
    std::vector<CWatch> m_watches;
    unsigned m_sheets = 0;
    // Shared with the thread, under the mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;            // a job to start, or stopping
    std::condition_variable m_done;            // a job ended
    std::vector<std::shared_ptr<CJob>> m_jobs; // of this document: at most one per font
    std::shared_ptr<CJob> m_making;            // of this document or of one forgotten
    bool m_stopping = false;
    std::thread m_thread; // started with the first job
};

} // namespace pdf
