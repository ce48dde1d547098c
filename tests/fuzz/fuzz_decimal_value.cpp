// Fuzz target: the value of the text typed after Alt-N, over arbitrary texts.
//
// Any text is read without fault (the sanitizers watch every step); a text of at most three
// characters, which is all decimal code entry passes, gives a finite value from -99 to
// 9 x 10^9.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editor/decimal_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) {
        return 0;
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    double value = decimal_value(text);
    if (size <= 3 && (!std::isfinite(value) || value < -99 || value > 9e9)) {
        std::abort();
    }
    return 0;
}
