// The creator's whole work on VORNAKIL.DAT in the current folder (node A's mount of a
// network share), with another node's move made through that node's own mount while the new
// record goes to disk: just before the creator's sync. For a save the game holds the file as
// it read it before the run.
//   share_creator write|save <file on node B>
// Ends with the creator's status; 2 when the arguments are wrong. Prints "moved" or
// "move failed" after the creator's own output, so a move the share refused shows.
#include <cstdio>
#include <cstring>
#include <string>

#include "creator.h"
#include "file_primitives.h"
#include "share_moves.h"

namespace {

FilePrimitives platformCalls{};
const char* move = nullptr;
const char* peerFile = nullptr;
bool moveMade = false;
bool moved = false;
std::string held; // what the game read of the file before the run

uint16_t syncAfterTheMove(int handle) {
    if (!moveMade) {
        moveMade = true;
        moved = std::strcmp(move, "write") == 0 ? shareMoves::writeSlotOne(peerFile)
                                                : shareMoves::saveByRename(peerFile, held);
    }
    return platformCalls.sync(handle);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "save") != 0)) {
        std::fputs("usage: share_creator write|save <file on node B>\n", stderr);
        return 2;
    }
    move = argv[1];
    peerFile = argv[2];
    held = shareMoves::fileBytes(peerFile);
    platformCalls = filePrimitives;
    filePrimitives.sync = syncAfterTheMove;
    creator::setCredits();
    const int status = creator::rewriteSlotOne();
    std::printf("\n%s\n", !moveMade ? "not moved" : moved ? "moved" : "move failed");
    return status;
}
