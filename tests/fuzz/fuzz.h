#pragma once
// Shared by the fuzz targets. A property that does not hold aborts with its text, so libFuzzer
// keeps the input as a crash. Input splits the fuzzer's bytes into choices and texts.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                 \
    do {                                                                 \
        if (!(cond)) ::kfuzz::Fail(#cond, __FILE__, __LINE__, nullptr); \
    } while (0)
#define FUZZ_CHECK_MSG(cond, text)                                        \
    do {                                                                  \
        if (!(cond)) ::kfuzz::Fail(#cond, __FILE__, __LINE__, (text));   \
    } while (0)

namespace kfuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line, const QString* detail) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
    if (detail) std::fprintf(stderr, "  %s\n", detail->toUtf8().constData());
    std::abort();
}
[[noreturn]] inline void Fail(const char* what, const char* file, int line, const QString& detail) {
    Fail(what, file, line, &detail);
}

// Separates the texts of one input (the ASCII unit separator, so that seeds stay readable).
constexpr char kSeparator = '\x1f';

class Input {
public:
    Input(const uint8_t* data, size_t size)
        : p_(reinterpret_cast<const char*>(data)), end_(p_ + size) {}
    bool empty() const { return p_ >= end_; }
    // The next byte as a choice in [0, n); 0 once the input is used up.
    int choose(int n) { return p_ < end_ ? static_cast<unsigned char>(*p_++) % n : 0; }
    // The bytes up to the next separator (dropped) or the end.
    QByteArray piece() {
        const char* s = p_;
        while (p_ < end_ && *p_ != kSeparator) ++p_;
        QByteArray out(s, p_ - s);
        if (p_ < end_) ++p_;
        return out;
    }
    QByteArray rest() {
        QByteArray out(p_, end_ - p_);
        p_ = end_;
        return out;
    }

private:
    const char* p_;
    const char* end_;
};

}  // namespace kfuzz
