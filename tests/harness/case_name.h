// Names for the rows of a test table: "open fails: EACCES" becomes "OpenFailsEACCES".
#pragma once

#include <string>

std::string caseName(const char* what);
