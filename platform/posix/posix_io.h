// Whole writes on a descriptor at its file position, through the one transfer loop: a
// write goes on after a signal and after a short count until every byte has moved or the
// system refuses. The error of a Transfer here is the errno of the call that failed.
#pragma once

#include <cstddef>

#include "whole_transfer.h"

Transfer writeWhole(int fd, const void* data, size_t size);
