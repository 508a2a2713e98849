#include "engine/LineStyler.h"

#include <algorithm>
#include <cstring>

namespace {

// A NUL byte marks a file that is not text, whatever its name says.
bool LooksLikeText(const std::string& text) {
    return std::memchr(text.data(), 0, text.size()) == nullptr;
}

} // namespace

CLineStyler::CLineStyler(const std::string& fileName, const std::string& language)
    : m_fileName(fileName), m_language(language) {}

CLineStyler::~CLineStyler() = default;

void CLineStyler::AddLine(CPrintLine& line, bool ended) {
    if (m_off)
        return;
    m_held.push_back(&line);
    m_source += line.m_text;
    if (ended || m_source.size() >= MaxSourceLine)
        StyleHeld(ended);
}

void CLineStyler::Flush() {
    if (!m_held.empty())
        StyleHeld(false);
}

// The language is chosen at the first line, which a "#!" line may name it by.
void CLineStyler::Start() {
    m_started = true;
    std::string language = m_language;
    if (language.empty())
        language = CSyntaxHighlighter::LanguageForFile(m_fileName, m_source);
    if (!language.empty() && LooksLikeText(m_source))
        m_highlighter = CSyntaxHighlighter::Create(language);
    if (!m_highlighter)
        m_off = true;
}

void CLineStyler::StyleHeld(bool ended) {
    if (!m_started)
        Start();
    if (!m_off && !LooksLikeText(m_source)) {
        m_highlighter.reset();
        m_off = true;
    }
    if (!m_off) {
        m_highlighter->HighlightLine(m_source, m_runs);
        // The highlighter takes the rest of a line as a line of its own: a comment to the
        // line's end would stop at the break, unless the highlighter carries it itself.
        const auto whole = uint32_t(m_source.size());
        if (m_inComment && (m_runs.empty() || m_runs.front().start != 0 ||
                            m_runs.front().style != SyntaxStyle::Comment))
            m_runs.assign(1, CStyleRun{0, whole, SyntaxStyle::Comment});
        m_inComment = !ended && !m_runs.empty() && m_runs.back().style == SyntaxStyle::Comment &&
                      m_runs.back().start + m_runs.back().length >= whole;
        // Each output line takes the runs over its own bytes, from its own start.
        size_t offset = 0;
        auto run = m_runs.begin();
        for (CPrintLine* line : m_held) {
            const size_t end = offset + line->m_text.size();
            line->m_runs.clear();
            while (run != m_runs.end() && run->start + run->length <= offset)
                ++run;
            for (auto r = run; r != m_runs.end() && r->start < end; ++r) {
                const size_t from = std::max<size_t>(r->start, offset);
                const size_t to = std::min<size_t>(r->start + r->length, end);
                if (to > from)
                    line->m_runs.push_back(
                        {uint32_t(from - offset), uint32_t(to - from), r->style});
            }
            offset = end;
        }
    }
    m_held.clear();
    m_source.clear();
}
