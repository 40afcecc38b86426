/*
 * Edits a list of environment entries by exact variable name and lends the strings to exec as a
 * null-ended pointer array.
 */
#include "child_environment.h"

bool hasName(const std::string& entry, std::string_view name) {
    return entry.starts_with(name) && (entry.size() == name.size() || entry[name.size()] == '=');
}

void applyChanges(std::vector<std::string>& env, const std::vector<std::string>& changes) {
    for (const std::string& change : changes) {
        const size_t equals = change.find('=');
        const std::string_view name = std::string_view(change).substr(0, equals);
        // Erasing before adding leaves one entry per name, so a later change wins; without '=',
        // the change is all name.
        std::erase_if(env, [&](const std::string& entry) { return hasName(entry, name); });
        if (equals != std::string::npos)
            env.push_back(change);
    }
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}
