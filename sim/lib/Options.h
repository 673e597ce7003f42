#pragma once
// What kind of instrument the simulator stands in for, and which fault it
// injects. Plain values, copied into every Engine / PtyHost.
#include <QString>
#include <QStringList>

namespace sim {

enum class Model { Ultra, Basic };

// Realistic: sweeps take the time an instrument would need (per point, per
// RBW, per repeat). Max: no delay at all (benchmarks).
enum class Speed { Realistic, Max };

struct Options {
    Model model = Model::Ultra;
    // Firmware version: release tag and build number (commits after the tag).
    // What the firmware can do follows the whole version: a v1.3 build has
    // nothing of v1.4, whatever its count (see atLeast()).
    QString tag = QStringLiteral("v1.4");
    int build = 240;
    Speed speed = Speed::Realistic;
    // Injected fault, one of faultNames(); empty for none.
    //  Stream faults, fired in the sweep after `faultAfterSweeps` completed
    //  sweeps (counted over all scanraw commands since start):
    //   "touch"      early "}" in the middle of the sweep, no prompt (once)
    //   "stall"      the stream stops in the middle of the sweep and sends
    //                nothing until the next command line (once)
    //   "garbage"    from the middle of the sweep on, every byte sent (stream,
    //                echo, replies, prompts) is random
    //   "separator"  wrong bytes instead of "}{" after that sweep (once;
    //                continuous streams only)
    //   "disconnect" the instrument vanishes in the middle of the sweep
    //                (Engine::disconnected(); the PtyHost closes the pty)
    //   "mute"       the instrument hangs in the middle of the sweep: it
    //                reads and sends nothing more, its port stays open; with
    //                faultAfterSweeps 0 it hangs once identified (after its
    //                reply to "vbat")
    //  Reply faults, active from the first reply:
    //   "utf8"       vbat and version replies carry bytes that are not UTF-8
    //   "version"    version answers a text that is not a tinySA's
    //   "markup"     vbat answers rich-text markup with a NUL and control
    //                bytes in it (a hostile device posing as a tinySA)
    //   "correction" correction updates are refused (usage text instead of
    //                "updated ...")
    //   "sdcard"     the SD card also holds a file whose transfer ends short
    //                and one that announces 2 GB (SdCard)
    QString fault;
    int faultAfterSweeps = 3;
    quint32 seed = 1;  // noise, intermittent transmitter, garbage bytes
};

// The fault names Options::fault accepts (without the empty "no fault").
QStringList faultNames();

// First line of the version reply: "tinySA4_v1.4-240-gf5d5bed" (Ultra) or
// "tinySA_v1.4-240-gf5d5bed" (basic), with the abbreviated hash of the known
// releases ("tinySA_v1.3-317-g9d82970" among them) and a stable made-up hash
// for other builds.
QString versionText(const Options &options);

// True when the simulated firmware is v1.4 build `v14Build` or later: any
// build of a later tag, none of an earlier one.
bool atLeast(const Options &options, int v14Build);

// Second line of the Ultra's version reply, "HW Version:V0.4.5.1 " (with the
// trailing blank of a board without max2871); empty for the basic model.
QString hwVersionLine(const Options &options);

// USB identity the instrument enumerates with (for a simulated port list):
// vendor 0x0483, product 0x5740, product string "tinySA4" (Ultra) / "tinySA".
constexpr quint16 kUsbVendorId = 0x0483;
constexpr quint16 kUsbProductId = 0x5740;
QString usbProduct(const Options &options);

// "ultra" / "basic" and back (false for an unknown name).
QString modelName(Model model);
bool parseModel(const QString &name, Model *model);

}  // namespace sim
