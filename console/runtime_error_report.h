// The run-time error report: a checked file operation that failed ends the program with a
// line naming the error and where the call stands. It sits above the data file and the
// console, so that the file layer knows nothing of the terminal.
#pragma once

#include <cstdint>
#include <string>

// Where a checked call stands in the program, shown in the report.
struct CodeLocation {
    uint16_t segment;
    uint16_t offset;
};

// With an I/O error pending: gives the terminal back, writes the report and ends the
// program with the error's low 8 bits as its status. Does nothing otherwise.
void checkIo(CodeLocation at);
// The report line, CR LF included: "Runtime error 100 at 0001:002A.\r\n".
std::string runtimeErrorLine(uint16_t error, CodeLocation at);
