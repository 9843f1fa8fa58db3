// How far this process's resident memory rose during a stretch of a test: the kernel's
// high-water mark, reset when the stretch starts.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace varnex::testing {

class PeakMemory {
public:
    // Resets the high-water mark to the current resident size (Linux clear_refs); absent
    // readings later when the kernel does not allow it.
    PeakMemory() {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        if (clear && (start_kib_ = field("VmRSS:")) && field("VmHWM:") <= *start_kib_ + 1024) return;
        start_kib_.reset();
    }

    // The rise of the high-water mark since construction, in bytes.
    std::optional<std::uint64_t> growth() const {
        if (!start_kib_) return std::nullopt;
        const auto peak = field("VmHWM:");
        if (!peak) return std::nullopt;
        return (*peak > *start_kib_ ? *peak - *start_kib_ : 0) * 1024;
    }

private:
    static std::optional<std::uint64_t> field(const std::string& name) {
        std::ifstream status("/proc/self/status");
        std::string key;
        std::uint64_t value = 0;
        while (status >> key) {
            if (key == name && status >> value) return value;
            status.ignore(1 << 10, '\n');
        }
        return std::nullopt;
    }

    std::optional<std::uint64_t> start_kib_;
};

}  // namespace varnex::testing
