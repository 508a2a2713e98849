// Browse...: the file types the open-file dialog offers, from the profile or built in.
#pragma once

#include <string>

class CProfile;

// The types as the open-file dialog takes them: for each key of the section in file order
// its description (the key, then the value in parentheses) and its pattern list, every
// item followed by "|", and one more "|" after the last. Empty when the section is missing
// or holds no keys.
std::string BuildFileFilter(const CProfile& profile, const char* section);

// The types offered when the profile names none.
extern const char* const kBuiltInFileFilter;
