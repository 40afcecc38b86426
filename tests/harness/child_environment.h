// The environment and argument vectors of a program the tests start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether an environment entry ("NAME=value", or a bare "NAME") is the variable `name`.
bool hasName(const std::string& entry, std::string_view name);

// Applies each change to env: "NAME=value" sets or replaces NAME, "NAME" removes it.
void applyChanges(std::vector<std::string>& env, const std::vector<std::string>& changes);

// The strings as a null-ended array for exec; they must outlive it.
std::vector<char*> pointersTo(std::vector<std::string>& strings);
