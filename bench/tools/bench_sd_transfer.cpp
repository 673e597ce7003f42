// SD-card transfers through the tools' streaming path: an instrument that
// announces and sends N MiB (made as it is read, so the instrument itself
// holds nothing) into a sink that keeps no bytes. Reports the rate and the
// process's peak resident memory, which must not grow with N: a transfer is
// written as it arrives, never held whole.
#include <QIODevice>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "ScriptedStreams.h"
#include "tools/SdTransfer.h"

namespace {

using orvanta::test::EndlessStream;

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// Counts what it is given and keeps none of it.
class NullSink : public QIODevice {
public:
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override {
        written += len;
        return len;
    }
};

double peakResidentMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;  // kB on Linux
}

void BM_sdTransfer(benchmark::State &state) {
    const qint64 size = qint64(state.range(0)) << 20;
    for (auto _ : state) {
        EndlessStream port;
        port.opened = true;
        port.head = "sd_read big.bin\r\n" + le32(quint32(size));
        port.total = size;
        port.tail = "ch> ";
        NullSink sink;
        sink.open(QIODevice::WriteOnly);
        orvanta::shell::StopFlag stop{0};
        const auto r = orvanta::transferSdFile(port, "sd_read big.bin\r", size, sink, stop);
        if (!r.complete() || sink.written != size) state.SkipWithError("transfer incomplete");
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peak_RSS_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_sdTransfer)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
