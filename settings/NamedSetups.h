// Print setups stored by name in the private profile: section "Settings" lists the saved
// names (each a key with an empty value), section "_" + name holds one setup's keys, and
// "Quorvel" / "Setup" names the setup loaded at start-up. CPrintSetup's Load and Save
// (PrintSetup.cpp) read and write them.
#pragma once

#include "platform/core/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CProfile;

// The section that lists the saved setups.
constexpr const char* kSetupListSection = "Settings";

// "_" followed by the name unchanged.
std::string SetupSection(const std::string& name);
// The name a setup is stored and listed under: the profile keeps no blanks around names,
// so "Draft " is saved, listed and loaded as "Draft", its section as "_Draft".
std::string StoredSetupName(const std::string& name);
// The saved names in profile order; the caller owns the list.
std::unique_ptr<std::vector<std::string>> GetSetupNames(CProfile& profile);
// Removes the setup's section and its entry in the list, and nothing else; FALSE when
// the profile could not be written (CProfile::WriteError says why).
BOOL DeleteSetup(CProfile& profile, const std::string& name);
// True when the name is listed with an empty value.
bool IsSetupListed(CProfile& profile, const std::string& name);
// "Default Settings" when none was chosen.
std::string GetStartupSetupName(CProfile& profile);
BOOL SetStartupSetupName(CProfile& profile, const std::string& name);
