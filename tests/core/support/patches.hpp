// Settings of formatting patches, as the tests write them.
#pragma once

#include <optional>
#include <utility>

#include "text/text_xml_helpers.hpp"

namespace varnex::testing {

template <class T>
PatchSetting<T> set(T value) {
    return std::optional<T>(std::move(value));
}
template <class T>
PatchSetting<T> cleared() {
    return std::optional<T>();
}

}  // namespace varnex::testing
