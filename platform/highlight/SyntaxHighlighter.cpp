#include "platform/highlight/SyntaxHighlighter.h"

#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/formatterparams.h>
#include <srchilite/instances.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlighter.h>
#include <srchilite/versions.h>

#include <cctype>
#include <mutex>
#include <utility>

namespace {

// The library's singletons (language map, definitions) are loaded once and shared.
std::mutex g_libraryLock;

// The library's element names, as its language definitions use them, and the print
// style of each; every other element prints plain.
struct CElementStyle {
    const char* element;
    SyntaxStyle style;
};
constexpr CElementStyle kElementStyles[] = {
    {"keyword", SyntaxStyle::Keyword}, {"type", SyntaxStyle::Type},
    {"usertype", SyntaxStyle::Type},   {"preproc", SyntaxStyle::Preprocessor},
    {"comment", SyntaxStyle::Comment}, {"todo", SyntaxStyle::Comment},
    {"string", SyntaxStyle::String},   {"specialchar", SyntaxStyle::String},
    {"number", SyntaxStyle::Number},
};

// The language map, opened; null when the library's data cannot be read.
srchilite::LangMap* OpenLangMap() {
    try {
        srchilite::LangMap* map = srchilite::Instances::getLangMap();
        map->open();
        return map;
    } catch (...) {
        return nullptr;
    }
}

// The definition file the map gives a language name; empty when none. The map is searched
// rather than indexed, which would add every name asked for to it.
std::string DefinitionForName(const std::string& name) {
    srchilite::LangMap* map = OpenLangMap();
    if (!map || name.empty())
        return {};
    for (auto entry = map->begin(); entry != map->end(); ++entry) {
        if (entry->first == name)
            return entry->second;
    }
    return {};
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The interpreter a "#!" line names: the program's own name, or for env the first
// argument that is neither an option nor a variable.
std::string Interpreter(const std::string& firstLine) {
    if (firstLine.compare(0, 2, "#!") != 0)
        return {};
    std::vector<std::string> words;
    size_t i = 2;
    while (i < firstLine.size()) {
        while (i < firstLine.size() && std::isspace(static_cast<unsigned char>(firstLine[i])))
            ++i;
        const size_t start = i;
        while (i < firstLine.size() && !std::isspace(static_cast<unsigned char>(firstLine[i])))
            ++i;
        if (i > start)
            words.push_back(firstLine.substr(start, i - start));
    }
    if (words.empty())
        return {};
    std::string program = BaseName(words[0]);
    if (program != "env")
        return program;
    for (size_t w = 1; w < words.size(); ++w) {
        if (words[w][0] != '-' && words[w].find('=') == std::string::npos)
            return BaseName(words[w]);
    }
    return {};
}

// Collects the elements of one line as styled runs, joining neighbours of one style.
class CRunFormatter : public srchilite::Formatter {
public:
    CRunFormatter(SyntaxStyle style, std::vector<CStyleRun>** runs)
        : m_style(style), m_runs(runs) {}
    void format(const std::string& text, const srchilite::FormatterParams* params) override {
        if (!*m_runs || text.empty() || !params || params->start < 0)
            return;
        std::vector<CStyleRun>& runs = **m_runs;
        const auto start = uint32_t(params->start);
        if (!runs.empty() && runs.back().style == m_style &&
            runs.back().start + runs.back().length == start) {
            runs.back().length += uint32_t(text.size());
            return;
        }
        runs.push_back({start, uint32_t(text.size()), m_style});
    }

private:
    SyntaxStyle m_style;
    std::vector<CStyleRun>** m_runs;
};

// Elements without a style of their own: nothing to record.
class CPlainFormatter : public srchilite::Formatter {
public:
    void format(const std::string&, const srchilite::FormatterParams*) override {}
};

} // namespace

struct CSyntaxHighlighter::CState {
    explicit CState(srchilite::HighlightStatePtr mainState)
        : highlighter(mainState), formatters(srchilite::FormatterPtr(new CPlainFormatter)) {
        for (const CElementStyle& element : kElementStyles)
            formatters.addFormatter(
                element.element, srchilite::FormatterPtr(new CRunFormatter(element.style, &runs)));
        highlighter.setFormatterManager(&formatters);
        highlighter.setFormatterParams(&params);
        highlighter.setOptimize(false);
    }
    srchilite::SourceHighlighter highlighter;
    srchilite::FormatterManager formatters;
    srchilite::FormatterParams params;
    std::vector<CStyleRun>* runs = nullptr; // the line being highlighted
    bool failed = false;
};

CSyntaxHighlighter::CSyntaxHighlighter(std::unique_ptr<CState> state) : m_state(std::move(state)) {}

CSyntaxHighlighter::~CSyntaxHighlighter() = default;

std::string CSyntaxHighlighter::LanguageForFile(const std::string& fileName,
                                                const std::string& firstLine) {
    std::lock_guard<std::mutex> lock(g_libraryLock);
    // The extension, else the whole name as it stands and in lower case ("Makefile").
    const std::string name = BaseName(fileName);
    std::vector<std::string> candidates;
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        candidates.push_back(name.substr(dot + 1));
    candidates.push_back(name);
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    candidates.push_back(lower);
    for (const std::string& candidate : candidates) {
        if (!DefinitionForName(candidate).empty())
            return candidate;
    }
    std::string program = Interpreter(firstLine);
    if (program.empty())
        return {};
    if (!DefinitionForName(program).empty())
        return program;
    // "python3", "python3.11", "perl5.36": the language without its version.
    while (!program.empty() &&
           (std::isdigit(static_cast<unsigned char>(program.back())) || program.back() == '.'))
        program.pop_back();
    return DefinitionForName(program).empty() ? std::string() : program;
}

bool CSyntaxHighlighter::IsLanguage(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_libraryLock);
    return !DefinitionForName(name).empty();
}

std::string CSyntaxHighlighter::LanguageMapFile() {
    std::lock_guard<std::mutex> lock(g_libraryLock);
    try {
        std::string folder = srchilite::Settings::retrieveDataDir();
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        return folder + "lang.map";
    } catch (...) {
        return "lang.map";
    }
}

std::string CSyntaxHighlighter::Version() {
    try {
        return "GNU source-highlight " + srchilite::Versions::getVersion();
    } catch (...) {
        return "GNU source-highlight";
    }
}

std::unique_ptr<CSyntaxHighlighter> CSyntaxHighlighter::Create(const std::string& language) {
    std::lock_guard<std::mutex> lock(g_libraryLock);
    // Only a definition the map names is ever loaded: the language name never becomes a
    // path of its own.
    const std::string definition = DefinitionForName(language);
    if (definition.empty())
        return nullptr;
    try {
        srchilite::LangDefManager* definitions = srchilite::Instances::getLangDefManager();
        srchilite::HighlightStatePtr mainState =
            definitions->getHighlightState(srchilite::Settings::retrieveDataDir(), definition);
        if (!mainState)
            return nullptr;
        return std::unique_ptr<CSyntaxHighlighter>(
            new CSyntaxHighlighter(std::make_unique<CState>(mainState)));
    } catch (...) {
        return nullptr;
    }
}

void CSyntaxHighlighter::HighlightLine(const std::string& line, std::vector<CStyleRun>& runs) {
    runs.clear();
    CState& state = *m_state;
    if (state.failed)
        return;
    state.runs = &runs;
    try {
        state.highlighter.highlightParagraph(line);
    } catch (...) {
        // A definition the library cannot run on this text (a regular expression past its
        // limits): the line and the rest of the file print plain.
        runs.clear();
        state.failed = true;
    }
    state.runs = nullptr;
}
