#include "sweep/Measurement.h"

#include <QElapsedTimer>
#include <exception>

#include "app/Log.h"
#include "link/Analyser.h"
#include "sweep/SweepMath.h"
#include "sweep/SweepSettings.h"
#include "sweep/WorkerSignals.h"

namespace orvanta {

const QString Measurement::kSerialException = QStringLiteral("serial port exception");
const QString Measurement::kTouched = QStringLiteral("screen touched or jog button pressed");
const QString Measurement::kDataError = QStringLiteral("data error");
const QString Measurement::kOutOfSync = QStringLiteral("Orvanta display is out of sync with tinySA frequency");
const QString Measurement::kOffsetError = QStringLiteral("LO frequency offset error, check settings");

namespace {
const QByteArray kSeparator = QByteArrayLiteral("}{");

SerialStream &port(Analyser &a) {
    if (!a.usb) throw SerialError("no instrument port");
    return *a.usb;
}
}  // namespace

Measurement::Measurement(Analyser &analyser, SweepSettings &settings, WorkerSignals &notify)
    : a_(analyser), settings_(settings), signals_(notify) {}

void Measurement::restart(SweepBuffers &buffers) {
    a_.serialWrite(QStringLiteral("abort\r"));
    a_.clearBuffer();
    a_.fifo.put(settings_.rbwCommand());
    buffers = settings_.set_arrays();
    signals_.giveResetGUI(buffers.frequencies(), buffers.history());
    a_.usbSend();
}

void Measurement::measurement(SweepBuffers buffers) {
    int sweepCount = 0;  // completed sweeps since the last save notification; survives restarts
    bool firstCommand = true;
    a_.threadRunning = true;
    const int build = a_.firmwareBuild();
    const bool streaming = build >= kStreamingBuild;
    const double scale = a_.scale;  // set at model set-up, before any run
    QElapsedTimer updateTimer;
    updateTimer.start();

    try {
        while (a_.sweeping) {
            SerialStream &usb = port(a_);
            const SweepSnapshot snap = settings_.get();
            const QVector<qint64> freqs = buffers.frequencies();
            const int n = buffers.points();
            qint64 intervalNs = qint64(snap.intervalMs) * 1000000;

            double scanStart = double(freqs.first());
            double scanStop = double(freqs.last());
            if (snap.loHz != 0) {
                const sweepmath::ScanRange r = sweepmath::freqOffset(freqs.first(), freqs.last(), snap.loHz);
                if (r.error) {
                    a_.sweeping = false;  // the run ends at the next point check
                    logLine(kOffsetError);
                    signals_.giveOffsetError(kOffsetError);
                }
                scanStart = r.start;
                scanStop = r.stop;
            }
            const QByteArray command = sweepmath::scanCommand(scanStart, scanStop, n);
            usb.setTimeout(SweepSettings::sweepTimeout(snap, freqs));

            if (!streaming || firstCommand) {
                usb.write(command);
                // The echo is the command with CR LF, then "{".
                usb.readUntil(command + QByteArrayLiteral("\n{"));
            }

            double *row = buffers.row0();
            for (int p = 0; p < n; ++p) {
                const QByteArray group = usb.read(3);
                if (group.size() != 3) {
                    logLine(group.size() == 1 && group.at(0) == '}' ? kTouched : kDataError);
                    a_.sweeping = false;
                    break;
                }
                const unsigned raw = unsigned(uchar(group.at(1))) | (unsigned(uchar(group.at(2))) << 8);
                row[p] = sweepmath::level(raw, scale);

                if (p == n - 1) {
                    buffers.completeSweep();
                    row = buffers.row0();
                    if (streaming) {
                        if (usb.read(2) != kSeparator) {
                            logLine(kOutOfSync);
                            a_.sweeping = false;
                            break;
                        }
                        ++sweepCount;
                        firstCommand = false;
                        const SweepSnapshot now = settings_.get();
                        intervalNs = qint64(now.intervalMs) * 1000000;
                        if (sweepCount == now.scanMemory) {
                            signals_.giveSaveResults(freqs, buffers.history());
                            sweepCount = 0;
                        }
                    }
                    signals_.giveSweepEnds(freqs);
                }

                if (!a_.sweeping || !a_.fifo.isEmpty()) {
                    firstCommand = true;
                    restart(buffers);
                    updateTimer.restart();
                    break;
                }

                const qint64 e = updateTimer.nsecsElapsed();
                if (e > intervalNs && !signals_.resultPending()) {
                    signals_.giveResult(freqs, buffers.history(), buffers.maxima(), buffers.minima(), double(e));
                    updateTimer.restart();
                }
            }
        }
    } catch (const SerialError &) {
        logLine(kSerialException);
        a_.sweeping = false;
    } catch (const std::exception &e) {
        // Anything else (out of memory for a huge configuration) ends the run
        // the same clean way instead of leaving the buttons at "Stopping".
        logLine(QStringLiteral("measurement ended: ") + QString::fromLocal8Bit(e.what()));
        a_.sweeping = false;
    }

    // Lets the instrument's last bytes go by before the port changes hands.
    try {
        if (a_.usb) a_.usb->read(2);
    } catch (const SerialError &) {
        // The run has ended already; the port is gone.
    }
    a_.threadRunning = false;
    signals_.giveFinished();
}

}  // namespace orvanta
