#include "neighbour_case.h"

#include <sstream>

#include "raider_fixture.h"

std::string caseText(const RunCase& c) {
    return std::to_string(static_cast<int>(c.neighbour)) + " " + std::to_string(c.call) + " " +
           c.notesFolder;
}

RunCase caseFromText(const std::string& text) {
    std::istringstream in(text);
    int neighbour = 0;
    RunCase c;
    in >> neighbour >> c.call;
    c.neighbour = static_cast<Neighbour>(neighbour);
    in.ignore(1);
    std::getline(in, c.notesFolder);
    return c;
}

std::string initialFileBytes() {
    return recordBytes(Raider{.name = "Slot Nought", .location = 1}, Tails::letters) +
           recordBytes(Raider{.name = "Ravager Of The Old Rim",
                              .ship = "Rustbucket",
                              .location = 321,
                              .fighters = 40,
                              .shields = 25,
                              .corbomite = 3,
                              .destination = 77,
                              .grudge1 = 4,
                              .grudge2 = -12,
                              .grudge3 = 9,
                              .attitude = 5},
                       Tails::letters) +
           recordBytes(Raider{.name = "Third In Line", .location = 12, .attitude = 2},
                       Tails::letters) +
           recordBytes(Raider{.name = "Fourth And Last", .location = 13, .attitude = 7}) +
           "13 tail bytes";
}

std::string otherFileBytes() {
    return recordBytes(Raider{.name = "Root Only Nought", .location = 2}) +
           recordBytes(Raider{.name = "Root Only Raider", .location = 500, .fighters = 9}) +
           recordBytes(Raider{.name = "Root Only Third", .location = 501});
}

std::string gameRecordBytes() {
    return recordBytes(Raider{.name = "The Game's Own Raider",
                              .ship = "Saved Mid-Turn",
                              .location = 88,
                              .fighters = 1234,
                              .attitude = 3},
                       Tails::letters);
}

std::string appendedRecordBytes() {
    return recordBytes(Raider{.name = "Newcomer At The End", .location = 640, .attitude = 1});
}

std::string savedFileBytes() {
    return recordBytes(Raider{.name = "Saved Nought", .location = 3}) +
           recordBytes(Raider{.name = "Saved By The Game",
                              .ship = "Fresh Hull",
                              .location = 901,
                              .fighters = 7,
                              .attitude = 4}) +
           recordBytes(Raider{.name = "Saved Third", .location = 902});
}
