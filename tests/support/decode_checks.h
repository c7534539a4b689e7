#pragma once
// One of decode's checks, by its name.

#include <stdexcept>
#include <string>

#include "engine/decode.h"

namespace lokra::test {

inline const DecodeCheck& CheckNamed(const Decoded& decoded, const std::string& name) {
    for (const DecodeCheck& c : decoded.Checks)
        if (name == c.Name) return c;
    throw std::runtime_error("no check " + name);
}

}  // namespace lokra::test
