// The arguments of the sound tests' tools.
#pragma once

#include <cmath>
#include <cstdlib>
#include <optional>

namespace e2e {

// The number the whole of `text` gives; nothing when it is not one.
inline std::optional<double> Number(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace e2e
