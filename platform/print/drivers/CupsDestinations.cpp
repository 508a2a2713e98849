#include "platform/print/drivers/CupsDestinations.h"

#include "platform/core/Environment.h"
#include "platform/core/UserFolders.h"
#include "platform/print/drivers/CupsAttributes.h"

#include <cups/cups.h>

#include <fstream>
#include <sstream>

#include <strings.h>

namespace {

// An lpoptions file is small; one that cannot be read names nothing.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The queue of a destination as lpoptions and the environment write it.
std::string QueueOf(const std::string& destination) {
    return destination.substr(0, destination.find('/'));
}

// "Dest office/duplex sides=..." -> keyword "Dest", name "office/duplex", the options.
struct CLpLine {
    std::string keyword;
    std::string name;
    std::string options;
};

std::vector<CLpLine> LinesOf(const std::string& text) {
    std::vector<CLpLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        CLpLine parsed;
        if (!(words >> parsed.keyword >> parsed.name))
            continue;
        if (strcasecmp(parsed.keyword.c_str(), "Dest") != 0 &&
            strcasecmp(parsed.keyword.c_str(), "Default") != 0)
            continue;
        std::getline(words, parsed.options);
        lines.push_back(parsed);
    }
    return lines;
}

// A later value of an option replaces the earlier one.
void SetOption(CJobOptions& options, const std::string& name, const std::string& value) {
    for (auto& option : options) {
        if (strcasecmp(option.first.c_str(), name.c_str()) == 0) {
            option.second = value;
            return;
        }
    }
    options.emplace_back(name, value);
}

void AddOptions(CJobOptions& options, const std::string& text) {
    cups_option_t* parsed = nullptr;
    int count = cupsParseOptions(text.c_str(), 0, &parsed);
    for (int i = 0; i < count; ++i)
        SetOption(options, parsed[i].name, parsed[i].value);
    cupsFreeOptions(count, parsed);
}

} // namespace

std::vector<std::string> LpOptionsFiles() {
    std::string root = EnvValue("CUPS_SERVERROOT");
    if (root.empty())
        root = "/etc/cups";
    return {root + "/lpoptions", HomeDirectory() + "/.cups/lpoptions"};
}

std::string DefaultOfLpOptions(const std::string& text) {
    std::string found;
    for (const CLpLine& line : LinesOf(text))
        if (strcasecmp(line.keyword.c_str(), "Default") == 0)
            found = line.name; // the last one counts, as for lp
    return found;
}

CJobOptions OptionsOfLpOptions(const std::string& text, const std::string& destination) {
    CJobOptions options;
    for (const CLpLine& line : LinesOf(text))
        if (strcasecmp(line.name.c_str(), destination.c_str()) == 0)
            AddOptions(options, line.options);
    return options;
}

std::optional<std::string> ConfiguredDefaultDestination() {
    std::vector<std::string> named = {EnvValue("LPDEST"), EnvValue("PRINTER")};
    std::vector<std::string> files = LpOptionsFiles();
    // The user's file before the system's.
    for (auto file = files.rbegin(); file != files.rend(); ++file)
        named.push_back(DefaultOfLpOptions(ReadText(*file)));
    for (const std::string& destination : named) {
        std::string queue = QueueOf(destination);
        if (!queue.empty() && IsQueueName(queue.c_str()))
            return queue;
    }
    return std::nullopt;
}

CJobOptions StoredJobOptions(const std::string& destination) {
    CJobOptions options;
    for (const std::string& file : LpOptionsFiles()) {
        CJobOptions stored = OptionsOfLpOptions(ReadText(file), QueueOf(destination));
        for (const auto& [name, value] : stored)
            SetOption(options, name, value);
    }
    return options;
}
