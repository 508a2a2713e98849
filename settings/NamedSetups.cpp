/*
 * Maps setup names to the profile's sections and keys, so that listing, deleting and choosing a
 * start-up setup agree with CPrintSetup on where a setup is kept.
 */
#include "settings/NamedSetups.h"

#include "platform/core/PrivateProfile.h"

#include "settings/Profile.h"

std::string SetupSection(const std::string& name) {
    return "_" + name;
}

std::string StoredSetupName(const std::string& name) {
    return ProfileName(name);
}

std::unique_ptr<std::vector<std::string>> GetSetupNames(CProfile& profile) {
    return profile.GetKeys(kSetupListSection);
}

BOOL DeleteSetup(CProfile& profile, const std::string& name) {
    profile.BeginBatch();
    profile.DeleteKey(SetupSection(StoredSetupName(name)).c_str(), nullptr);
    profile.DeleteKey(kSetupListSection, name.c_str());
    return profile.EndBatch();
}

bool IsSetupListed(CProfile& profile, const std::string& name) {
    // The key is looked for first because GetString gives an empty text both for an empty value
    // and for a missing key.
    return profile.HasKey(kSetupListSection, name.c_str()) &&
           profile.GetString(kSetupListSection, name.c_str(), "").empty();
}

std::string GetStartupSetupName(CProfile& profile) {
    return profile.GetString("Quorvel", "Setup", "Default Settings");
}

BOOL SetStartupSetupName(CProfile& profile, const std::string& name) {
    return profile.WriteString("Quorvel", "Setup", StoredSetupName(name).c_str());
}
