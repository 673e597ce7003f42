#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "link/PortInfo.h"
#include "link/SerialStream.h"
#include "link/ShellExchange.h"

namespace orvanta {

// What the exchanges of a port test found out. Made on the thread that ran
// them, handed whole to the GUI thread, which decides what follows.
struct PortTestResult {
    PortInfo port;
    // The open port when the test reached the version query, else null.
    std::unique_ptr<SerialStream> stream;
    bool opened = false;
    QString openError;           // why opening failed
    bool deviceMissing = false;  // opening failed and the device node is not there (unplugged)
    bool lineLost = false;       // the port failed during the exchanges
    bool cancelled = false;      // stopped by the caller; the port is closed
    QString versionText;         // the last answer to "version"
    int attempt = -1;            // the attempt whose answer began "tinySA", or -1
    QString batteryText;         // the answer to "vbat" when the version was usable
};

using PortFactory = std::function<std::unique_ptr<SerialStream>()>;

// The exchanges of the port test, on the calling thread: opens the port at
// the instrument's speed and logs its open state (with the dialout hint when
// it fails), drops stale input, asks for the version up to four times,
// retryMs apart (also after the fourth answer), and when the answer is a
// tinySA version the program can use, asks for the battery voltage.
// cancel (may be null) ends the exchange in progress and the waits; a
// cancelled test closes the port and returns at once. Blocks for up to
// four read time-outs plus four retry waits (a silent device).
PortTestResult runPortTest(const PortInfo &port, const PortFactory &newPort, int retryMs,
                           const shell::StopFlag *cancel);

}  // namespace orvanta
