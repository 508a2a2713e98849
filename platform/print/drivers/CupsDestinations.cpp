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

// Destination names are matched in any case; the first spelling stays.
void AddOnce(std::vector<std::string>& names, const std::string& name) {
    for (const std::string& known : names)
        if (strcasecmp(known.c_str(), name.c_str()) == 0)
            return;
    names.push_back(name);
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

std::vector<std::string> InstancesOfLpOptions(const std::string& text, const std::string& queue) {
    std::vector<std::string> instances;
    for (const CLpLine& line : LinesOf(text)) {
        if (line.name.find('/') == std::string::npos || !IsDestinationName(line.name.c_str()) ||
            strcasecmp(QueueOfDestination(line.name).c_str(), queue.c_str()) != 0)
            continue;
        AddOnce(instances, line.name);
    }
    return instances;
}

std::optional<std::string> ConfiguredDefaultDestination() {
    std::vector<std::string> named = {EnvValue("LPDEST"), EnvValue("PRINTER")};
    std::vector<std::string> files = LpOptionsFiles();
    // The user's file before the system's.
    for (auto file = files.rbegin(); file != files.rend(); ++file)
        named.push_back(DefaultOfLpOptions(ReadText(*file)));
    for (const std::string& destination : named) {
        if (IsDestinationName(destination.c_str()))
            return destination;
    }
    return std::nullopt;
}

CJobOptions StoredJobOptions(const std::string& destination) {
    const std::string queue = QueueOfDestination(destination);
    std::vector<std::string> names = {queue};
    // An instance starts from its queue's options and changes them with its own.
    if (queue != destination)
        names.push_back(destination);
    std::vector<std::string> texts;
    for (const std::string& file : LpOptionsFiles())
        texts.push_back(ReadText(file));
    CJobOptions options;
    for (const std::string& name : names) {
        for (const std::string& text : texts) {
            for (const auto& [option, value] : OptionsOfLpOptions(text, name))
                SetOption(options, option, value);
        }
    }
    return options;
}

std::vector<std::string> StoredInstances(const std::string& queue) {
    std::vector<std::string> instances;
    for (const std::string& file : LpOptionsFiles()) {
        for (const std::string& instance : InstancesOfLpOptions(ReadText(file), queue))
            AddOnce(instances, instance);
    }
    return instances;
}
