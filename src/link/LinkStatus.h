#pragma once
#include <QString>

namespace orvanta {

// Where the instrument link stands, as the user sees it in the status bar.
enum class LinkState {
    Searching,    // polling for an instrument port (also again after a loss)
    Choosing,     // several instruments found, none chosen yet
    Identifying,  // a port is being opened and asked for its version
    Ready,        // an identified tinySA on an open port
    NotTinySA,    // the port answered, but not as a tinySA (or with unusable firmware)
    CannotOpen,   // the port could not be opened
};

// The connection state with what its text needs. Plain value.
struct LinkStatus {
    LinkState state = LinkState::Searching;
    QString device;              // the port concerned (Identifying, Ready, NotTinySA, CannotOpen; the lost port)
    QString model;               // field 0 of the version text (Ready)
    QString firmware;            // "v1.4-240": fields 1 and 2 (Ready)
    QString answer;              // what a port that is not a tinySA answered (NotTinySA); may be empty
    QString error;               // why the port could not be opened (CannotOpen)
    bool tinySAText = false;     // NotTinySA: the answer began "tinySA" but the firmware was not usable
    bool lost = false;           // Searching: an instrument was lost and is being looked for again
    bool runWaiting = false;     // Searching after a loss: the run resumes once the instrument is back
    bool notAnswering = false;   // Searching after a loss: the instrument stopped answering (its port stays listed)
    bool deviceMissing = false;  // CannotOpen: there is no such device (the hint about rights does not apply)
    int found = 0;               // Choosing: instruments found
};

// The status bar text of a connection state: one line, plain words.
QString connectionText(const LinkStatus &status);

}  // namespace orvanta
