// Syntax highlighting of source text, one line at a time, on GNU source-highlight: its
// language map picks the language, its language definitions find the elements, and the
// highlighter keeps its state from line to line (a comment over many lines, a string, a
// here-document). Nothing of the library shows through this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a stretch of text is, as far as printing cares.
enum class SyntaxStyle : uint8_t { Plain, Keyword, Type, Preprocessor, Comment, String, Number };

// A styled stretch of a line: bytes [start, start + length).
struct CStyleRun {
    uint32_t start;
    uint32_t length;
    SyntaxStyle style;
};

class CSyntaxHighlighter {
public:
    CSyntaxHighlighter(const CSyntaxHighlighter&) = delete;
    CSyntaxHighlighter& operator=(const CSyntaxHighlighter&) = delete;
    virtual ~CSyntaxHighlighter();

    // The language of a file: by its name (its extension, or the whole name as for
    // "Makefile"), else by the interpreter a "#!" first line names ("#!/bin/sh",
    // "#!/usr/bin/env python3"). Empty when the library knows neither.
    static std::string LanguageForFile(const std::string& fileName, const std::string& firstLine);
    // Whether name is one of the library's language names ("c", "cpp", "python", "sh").
    static bool IsLanguage(const std::string& name);
    // Where the language names come from: the library's language map file.
    static std::string LanguageMapFile();
    // "GNU source-highlight 3.1.9", for --version.
    static std::string Version();

    // A highlighter for a language name; null when the library has no definition of it
    // that loads.
    static std::unique_ptr<CSyntaxHighlighter> Create(const std::string& language);

    // The styled runs of one line (without its line end), in order, plain text left out;
    // the state goes on from the line before. After an error of the library the rest
    // comes out plain.
    void HighlightLine(const std::string& line, std::vector<CStyleRun>& runs);

private:
    struct CState;
    explicit CSyntaxHighlighter(std::unique_ptr<CState> state);
    std::unique_ptr<CState> m_state;
};
