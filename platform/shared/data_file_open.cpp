// The data file's open, over the platform's calls: which object is taken, and what it must
// be to count as the data file, is decided here and nowhere else.
#include "data_file.h"
#include "data_file_state.h"
#include "name_search.h"
#include "open_primitives.h"

namespace {

// Opens the regular file the search holds, without waiting: a FIFO opened for reading
// would wait for a writer. The file opened must be that very object, a regular file;
// anything else is taken as no data file at all. Lets go of what the search held.
uint16_t openFound(HeldName& held, FileAccess access, int& opened) {
    int handle = -1;
    const uint16_t openError = openPrimitives.openHeld(held, access, handle);
    openPrimitives.letGo(held);
    // Another program's lease (a network file system's delegation, a file server's
    // oplock) makes the open fail at once; the holder has been asked to give it up.
    if (openError != 0)
        return openPrimitives.leaseHeld != 0 && openError == openPrimitives.leaseHeld ? ioLeaseHeld
                                                                                      : openError;
    ObjectKind kind = ObjectKind::other;
    FileIdentity got;
    uint16_t error = openPrimitives.kindOf(handle, kind, got);
    const bool looked = held.id.device != 0 || held.id.file != 0;
    if (error == 0 && (kind != ObjectKind::regular || (looked && !sameFile(got, held.id))))
        error = openPrimitives.noSuchFile;
    if (error == 0)
        error = openPrimitives.finishOpen(handle);
    if (error != 0) {
        openPrimitives.close(handle);
        return error;
    }
    opened = handle;
    return 0;
}

} // namespace

// A run that writes follows no link another user could have aimed elsewhere: the search
// says which one it met first, and the file is not opened.
void openDataFile(VornakilFile& f, FileAccess access) {
    if (f.isOpen)
        closeDataFile(f);
    f.refusedLink.clear();
    HeldName held;
    if (const uint16_t error = findDataFile(held)) {
        failIo(error);
        return;
    }
    if (access == FileAccess::readWrite && !held.unsafeLink.empty()) {
        f.refusedLink = held.unsafeLink;
        openPrimitives.letGo(held);
        failIo(ioLinkRefused);
        return;
    }
    int handle = -1;
    if (const uint16_t error = openFound(held, access, handle)) {
        failIo(error);
        return;
    }
    f.handle = handle;
    f.name = held.path;
    f.isOpen = true;
    f.seekError = 0;
}

// The file the data file's name leads to, found as the open finds it; none (zeros) when
// there is no such file.
uint16_t foundDataFileIdentity(FileIdentity& id) {
    id = {};
    HeldName held;
    if (findDataFile(held) != 0)
        return 0;
    const uint16_t error = openPrimitives.heldIdentity(held, id);
    openPrimitives.letGo(held);
    return error;
}
