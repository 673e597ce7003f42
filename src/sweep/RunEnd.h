#pragma once
#include <QMetaType>

namespace orvanta {

// Why a run ended, as the measurement job saw it. The job gives it with its
// `finished` notification; the window turns it into plain words, and the
// instrument link goes back to searching after `Lost`.
enum class RunEnd {
    Stopped,       // the user's Stop, a setting that ends the run, or the shutdown
    Touched,       // early "}" with no prompt: the screen was touched or the jog switch used
    Silent,        // the instrument stopped sending within the sweep's time-out
    Garbled,       // bytes that are not sweep data: bad tag, bad separator, short group
    Lost,          // serial error or unplug: the port is gone
    TooOld,        // the firmware cannot stream what was asked
    NotAnswering,  // a command got no answer: the instrument does not answer (its port stays open)
    Failed,        // anything else (out of memory for a huge configuration, ...)
};

}  // namespace orvanta

Q_DECLARE_METATYPE(orvanta::RunEnd)
