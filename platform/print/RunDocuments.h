// The documents of one run (-o FILE): every job printed on the output printer of a file
// goes into one document of that file, each starting on a sheet of its own, as one print
// job is followed by the next. The document stays open across the jobs and is delivered
// when the run ends.
#pragma once

#include <string>
#include <vector>

// Ends every run document: a complete one takes its file's place, one that a job
// aborted is dropped. The failures, one line each ("out.pdf: not written: ..."); empty
// when every document was delivered or none was begun.
std::vector<std::string> FinishRunDocuments();
