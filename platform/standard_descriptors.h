// Standard input, output and error, held open for the whole run.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file opened
// later can take its place: the data file must never become standard output. Called first
// thing in main. Returns 0, or the error number of the open that failed, after a line on
// standard error (when it is open) naming the descriptor and the error.
int openStandardDescriptors();

// The exit status of a run whose standard output or standard error is the data file itself.
constexpr int outputIntoDataFileStatus = 202;
// When standard output or standard error is the data file itself, says so on the other one
// (when it is not the data file too) and returns outputIntoDataFileStatus; else 0. Called
// in main before anything is written.
int refuseOutputIntoDataFile();
