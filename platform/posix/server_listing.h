// The file a name leads to as a network file system's server lists it. The client answers a
// look at the name (stat) from what it learnt earlier while it holds the file open (cifs keeps
// that for as long as it holds a lease, whatever actimeo says), so another node's save by
// rename goes unseen there; a listing of the folder is the server's own answer.
#pragma once

#include <sys/stat.h>

#include <cstdint>

// What the name's folder lists for it, where the folder is on a network file system (SMB,
// NFS) and `looked` (the name's stat, a regular file) may be out of date; elsewhere the file
// looked at. `inode` is then the number the server lists, 0 when it lists no such name.
// Returns 0, or the error of a look that failed.
enum class Listed { asLooked, otherFile, noFile };
int serverListing(const char* name, const struct stat& looked, Listed& listed, uint64_t& inode);
