// Arrays of a long program's size ask for huge pages, so that writing them does not stop once
// every few kilobytes for the kernel (see LargeArrays.h); small ones are left as they are.

#include "LargeArrays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The VmFlags of the mapping of this process that holds `address`, empty if none is found.
std::string FlagsOfMappingAt(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = begin <= at && at < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

bool HugePagesAvailable()
{
    return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good() &&
           std::ifstream("/proc/self/smaps").good();
}

TEST(LargeArrays, AskForHugePagesFromTheirSizeOn)
{
    if (!HugePagesAvailable())
        GTEST_SKIP() << "no transparent huge pages here";
    std::vector<double, KMX::LargeArrayAllocator<double>> large(KMX::kLargeArrayBytes);
    const std::string flags = FlagsOfMappingAt(large.data() + large.size() / 2);
    ASSERT_FALSE(flags.empty());
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;

    // A small array shares its mapping with everything else; it is not advised.
    std::vector<double, KMX::LargeArrayAllocator<double>> small(1000);
    EXPECT_EQ(FlagsOfMappingAt(small.data()).find(" hg"), std::string::npos);
}

} // namespace
