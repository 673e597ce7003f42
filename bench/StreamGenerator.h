#pragma once
// A generator that outruns any reader: a child process behind a pseudo-
// terminal that speaks just enough of the instrument's shell (echo, prompt)
// and answers "scanraw ..." with pre-built sweeps written in large blocks,
// "{" then sweep after sweep joined by "}{", until "abort" arrives. Nothing is
// computed per point, so the pseudo-terminal, not the generator, is the limit.
//
//   StreamGenerator g;
//   QString path = g.start();   // slave device to open like a serial port
//   ...
//   g.stop();                   // also done by the destructor
//
// Levels: point p of every sweep reads -100 + (p % 64) / 2 dBm on an Ultra
// (raw = (level + 174) * 32), tag 'x'. The points of the sweep come from the
// command's N; start and stop are echoed but not used.
#include <QString>
#include <sys/types.h>

class StreamGenerator {
public:
    StreamGenerator() = default;
    ~StreamGenerator();
    StreamGenerator(const StreamGenerator &) = delete;
    StreamGenerator &operator=(const StreamGenerator &) = delete;

    // Forks the generator; returns the slave path, or an empty string.
    QString start();
    void stop();

    // Raw level the generator sends at point p.
    static unsigned rawAt(int p) { return unsigned((-100.0 + (p % 64) / 2.0 + 174.0) * 32.0); }

private:
    pid_t child_ = -1;
    int master_ = -1;
};
