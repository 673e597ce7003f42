#pragma once
// What the fuzz targets share: a property check that stops the run with a
// message (libFuzzer then saves the input as crash-*), and a reader of the
// leading bytes that choose a case before the bytes under test.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond, ...)                                                                    \
    do {                                                                                         \
        if (!(cond)) {                                                                           \
            std::fprintf(stderr, "property violated at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            std::fprintf(stderr, "  " __VA_ARGS__);                                              \
            std::fprintf(stderr, "\n");                                                          \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

namespace orvanta::fuzz {

// Bytes taken from the front of the input, one field at a time; past the end
// every field reads as zero. rest() is what is left: the bytes under test.
class Head {
public:
    Head(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() {
        const uint16_t lo = byte();
        return uint16_t(lo | (uint16_t(byte()) << 8));
    }
    const uint8_t *restData() const { return data_ + pos_; }
    size_t restSize() const { return size_ - pos_; }
    QByteArray rest() const { return QByteArray(reinterpret_cast<const char *>(restData()), int(restSize())); }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// Small deterministic generator for the slicing of a stream (xorshift).
class Slicer {
public:
    explicit Slicer(uint32_t seed) : s_(seed * 2654435761u + 1u) {}
    // 1 .. max
    int next(int max) {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return 1 + int(s_ % uint32_t(max));
    }

private:
    uint32_t s_;
};

inline const char *text(const QByteArray &b) { return b.constData(); }
inline QByteArray printable(const QString &s) { return s.toUtf8().toPercentEncoding(" ,;:._-"); }

}  // namespace orvanta::fuzz
