// Syntax styles for the lines a job composes. The highlighter sees whole source lines, so
// a line wrapped over several output lines keeps its style across the wrap; the output
// lines of a source line wait here until it ends (or until their page is drawn).
#pragma once

#include "engine/PrintLine.h"
#include "platform/highlight/SyntaxHighlighter.h"

#include <memory>
#include <string>
#include <vector>

class CLineStyler {
public:
    // language: the one to use whatever the file, or empty for the file's own (by its
    // name, else by its "#!" line).
    CLineStyler(const std::string& fileName, const std::string& language);
    CLineStyler(const CLineStyler&) = delete;
    CLineStyler& operator=(const CLineStyler&) = delete;
    virtual ~CLineStyler();

    // The next output line of the file; ended when it completes its source line. The line
    // must live until that source line ends or Flush is called.
    void AddLine(CPrintLine& line, bool ended);
    // Styles the part of a source line still held: its page is about to be drawn.
    void Flush();
    // False once the file has shown to be of no known language, or not text.
    bool IsActive() const { return !m_off; }

    // Bytes of one source line styled at once at most: the rest of a longer line goes on
    // as a line of its own, so memory stays bounded.
    static constexpr size_t MaxSourceLine = 64 * 1024;

private:
    void Start();
    // ended: the held lines complete their source line.
    void StyleHeld(bool ended);

    std::string m_fileName;
    std::string m_language;
    std::unique_ptr<CSyntaxHighlighter> m_highlighter;
    bool m_started = false;
    bool m_off = false;
    std::vector<CPrintLine*> m_held; // output lines of the source line being read
    std::string m_source;            // their text, joined
    std::vector<CStyleRun> m_runs;
    // The part of a source line styled ahead of its end stopped inside a comment: what
    // follows of it is that comment still.
    bool m_inComment = false;
};
