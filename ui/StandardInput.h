// "-" on the command line: what standard input holds, read to its end into a private
// temporary file that a job of its own prints and removes when it is deleted, however
// it ended.
#pragma once

#include "engine/PrintJob.h"

#include <string>

// Nothing is read from a terminal: the user would be typing into a program that prints.
bool StandardInputIsTerminal();

// Reads standard input to its end into a new file, made with mkstemp in the user's
// $TMPDIR, else /var/tmp (on disk: the runtime folder is small and in memory), else /tmp,
// readable by the user alone. A signal that ends the program removes it.
// Its path; empty, with error saying why and nothing left behind, when that failed.
std::string SaveStandardInput(std::string& error);

class CStandardInputJob : public CPrintJob {
public:
    // savedFile: from SaveStandardInput. The heading shows "(standard input)", and the
    // document is named "stdin", so that the PDF printer writes "stdin.pdf".
    explicit CStandardInputJob(const std::string& savedFile);
    // Removes the saved file.
    ~CStandardInputJob() override;
    // Listed by its name, "(standard input)", not by the private file that holds it.
    const std::string& DisplayName() const override { return m_fileName; }
};
