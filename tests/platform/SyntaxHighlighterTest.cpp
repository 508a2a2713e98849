// The highlighting library as the engine sees it: languages found by file name and by a
// "#!" line, styled runs in byte offsets, state kept from line to line.
#include "platform/highlight/SyntaxHighlighter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flattens runs to text such as "type[int]number[42]", so one string comparison checks style,
// position and length together. Bytes that no run covers leave no trace in the result.
std::string Styles(const std::vector<CStyleRun>& runs, const std::string& line) {
    std::string shown;
    for (const CStyleRun& run : runs) {
        // Indexed by the numeric value of run.style, so the order here must match the enumerators,
        // and a new style needs a name here too.
        const char* names[] = {"plain",   "keyword", "type",  "preproc",
                               "comment", "string",  "number"};
        shown +=
            std::string(names[int(run.style)]) + "[" + line.substr(run.start, run.length) + "]";
    }
    return shown;
}

// An empty result means that neither the name nor the first line settles the language.
TEST(SyntaxHighlighterTest, TheLanguageComesFromTheNameElseTheFirstLine) {
    struct CCase {
        const char* name;
        const char* firstLine;
        const char* language;
    };
    // The "#!" cases cover a space after the marker, a version suffix (python3.11 gives python),
    // and env followed by options and assignments before the interpreter. A bare "#!", or env with
    // nothing after it, yields no language.
    const CCase cases[] = {
        {"/src/hello.c", "", "c"},
        {"widget.cpp", "", "cpp"},
        {"tool.py", "#!/bin/sh", "py"}, // the name wins over the first line
        {"Makefile", "all: x", "makefile"},
        {"greet", "#!/usr/bin/env python3", "python"},
        {"greet", "#!/usr/bin/python3.11 -u", "python"},
        {"build", "#! /bin/sh -e", "sh"},
        {"tool", "#!/usr/bin/env -S LANG=C perl -w", "perl"},
        {"notes.xyz", "", ""},
        {"README", "just words", ""},
        {"run", "#!/opt/bin/frobnicate", ""},
        {"run", "#!", ""},
        {"run", "#!/usr/bin/env", ""},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(CSyntaxHighlighter::LanguageForFile(c.name, c.firstLine), c.language)
            << c.name << " / " << c.firstLine;
}

// IsLanguage and Create must agree: a name that the first rejects gets a null highlighter from the
// second.
TEST(SyntaxHighlighterTest, OnlyTheMapsNamesAreLanguages) {
    for (const char* name : {"c", "cpp", "python", "sh", "makefile"}) {
        EXPECT_TRUE(CSyntaxHighlighter::IsLanguage(name)) << name;
        EXPECT_TRUE(CSyntaxHighlighter::Create(name)) << name;
    }
    // A name is looked up, never opened as a definition file of its own.
    for (const char* name : {"", "nosuch", "c.lang", "../source-highlight/c.lang", "/etc/passwd"}) {
        EXPECT_FALSE(CSyntaxHighlighter::IsLanguage(name)) << name;
        EXPECT_FALSE(CSyntaxHighlighter::Create(name)) << name;
    }
    EXPECT_NE(CSyntaxHighlighter::LanguageMapFile().find("lang.map"), std::string::npos);
    // rfind with position 0 can match only at the start, so this is a prefix test that accepts any
    // 3.x version.
    EXPECT_EQ(CSyntaxHighlighter::Version().rfind("GNU source-highlight 3.", 0), 0u)
        << CSyntaxHighlighter::Version();
}

TEST(SyntaxHighlighterTest, RunsAreByteOffsetsAndStateGoesOnFromLineToLine) {
    std::unique_ptr<CSyntaxHighlighter> c = CSyntaxHighlighter::Create("c");
    ASSERT_TRUE(c);
    // The order matters: the second line opens a comment that the third continues and the fourth
    // closes. In the second line the runs are (0,3), (8,2) and (12,7).
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"#include <x.h>", "preproc[#include]string[<x.h>]"},
        {"int n = 42; /* open", "type[int]number[42]comment[/* open]"},
        {"still comment", "comment[still comment]"},
        {"end */ return \"s\";", "comment[end */]keyword[return]string[\"s\"]"},
        {"plain_name;", ""},
    };
    std::vector<CStyleRun> runs;
    for (const auto& [line, styles] : lines) {
        // The same vector serves every line, so each call has to replace its contents; the last
        // line expects none left over.
        c->HighlightLine(line, runs);
        EXPECT_EQ(Styles(runs, line), styles) << line;
    }
    // Another highlighter of the same language starts afresh.
    std::unique_ptr<CSyntaxHighlighter> other = CSyntaxHighlighter::Create("c");
    // The same words were a comment in the first highlighter, so an empty result shows that the
    // open comment is not shared.
    other->HighlightLine("still comment", runs);
    EXPECT_TRUE(runs.empty());
}

} // namespace
