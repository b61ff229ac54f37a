/*
 * Feeds the tier detection a small in-memory list and made-up device strings, then checks both the
 * returned setting and the log text that names the route taken. An exact name match, a family and
 * model match and the memory size are the routes, and Medium is the answer when the list or a tier
 * can't be read. A detection also becomes the current setting, which the whole process shares, so
 * the tests that detect end with ResetForTests. The last test checks how raw names are cleaned and
 * split into family, model and key.
 */
#include "core/quality/auto_quality_setter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/log/log.h"
#include "engine/render/graphics_device.h"

using namespace tidewind;
using Q = AutoQualitySetting;

namespace {

// The nameless Intel row stands before the named one and carries a better tier, so picking it by
// family would turn the expected Medium into VeryHigh. One tier is written in lower case and must
// still be read, and Z is no tier at all.
const char* kList = R"([
  {"gpu": "Null Device", "family": "Unknown", "tier": "B"},
  {"gpu": "Adreno (TM) 740", "soc": "x", "family": "Adreno", "tier": "a+"},
  {"gpu": "Adreno (TM) 610", "family": "Adreno", "tier": "C"},
  {"family": "Intel", "tier": "A+"},
  {"gpu": "Intel UHD Graphics 620", "family": "Intel", "tier": "B"},
  {"gpu": "Mali-G78 MP14", "family": "Mali", "tier": "A"},
  {"gpu": "PowerVR Rogue GE8320", "family": "PowerVR", "tier": "D"},
  {"gpu": "Apple A15 GPU", "family": "Apple", "tier": "A"},
  {"gpu": "Weird Chip", "family": "Unknown", "tier": "Z"},
  {"gpu": "Blank Chip", "family": "Unknown", "tier": ""}
])";

GpuDetect::Raw Device(std::string name, std::string vendor = "") {
    GpuDetect::Raw raw;
    raw.DeviceName = std::move(name);
    raw.Vendor = std::move(vendor);
    return raw;
}

std::string Joined(const engine::LogCapture& log) {
    std::string out;
    for (const auto& e : log.Entries()) out += e.text + "\n";
    return out;
}

}  // namespace

TEST(AutoQualitySetter, TierFollowsTheRendererString) {
    struct Case {
        const char* renderer;
        const char* vendor;
        int memoryMB;
        Q expected;
        // A piece of the log text, needed because different routes can give the same setting:
        // Medium comes from an exact match, from memory and from the error path.
        const char* how;
    };
    // In several rows memory disagrees with the list, so a wrong route changes the result: 2000 MB
    // alone gives Low, but Adreno 740 must give VeryHigh. Mali-G78 MP20 differs from the listed
    // MP14, so the exact match fails and G78 decides. For the unlisted llvmpipe, 4500 MB gives
    // Low, 6144 High and 8000 VeryHigh.
    const Case cases[] = {
        {"Null Device", "Tidewind", 16000, Q::Medium, "by exact GPU name match"},
        {"Adreno (TM) 740 Max", "Qualcomm", 2000, Q::VeryHigh, "by family and model match: Adreno 740"},
        {"adreno 740", "Qualcomm", 2000, Q::VeryHigh, "Found tier 'a+' by exact GPU name match"},
        {"ADRENO (TM) 610", "Qualcomm", 16000, Q::Low, "by exact GPU name match"},
        {"Mali-G78 MP20", "ARM", 2000, Q::High, "by family and model match: Mali G78"},
        {"Apple A15", "Apple", 2000, Q::High, "by family and model match: Apple A15"},
        {"PowerVR Rogue GE8320", "Imagination", 16000, Q::VeryLow, "by exact GPU name match"},
        // the entry without a name never matches, though its family fits
        {"Intel(R) UHD Graphics 620", "Intel", 16000, Q::Medium, "by exact GPU name match"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", 6144, Q::High, "by RAM detection"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", 4500, Q::Low, "by RAM detection"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", 8000, Q::VeryHigh, "by RAM detection"},
        {"Blank Chip", "", 5000, Q::Medium, "by RAM detection"},
        {"Weird Chip", "", 16000, Q::Medium, "Error detecting tier from hardware"},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        EXPECT_EQ(
            AutoQualitySetter::DetectSetting(std::string(kList), Device(c.renderer, c.vendor), c.memoryMB),
            c.expected)
            << c.renderer << " / " << c.memoryMB;
        EXPECT_EQ(AutoQualitySetter::CurrentQualitySetting(), c.expected);
        EXPECT_TRUE(log.Contains(c.how)) << c.renderer << ": " << Joined(log);
    }
    AutoQualitySetter::ResetForTests();
}

TEST(AutoQualitySetter, AMissingOrBrokenListKeepsADefault) {
    engine::LogCapture log;
    // Without a list memory still decides, and 2000 MB gives Low. The next call has no memory size
    // either, so both sources fail and Medium is left.
    EXPECT_EQ(AutoQualitySetter::DetectSetting(std::nullopt, Device("Adreno (TM) 740"), 2000), Q::Low);
    EXPECT_TRUE(log.Contains("[AutoQualitySetter] GPU tier list JSON is null or empty."));
    EXPECT_EQ(AutoQualitySetter::DetectSetting(std::string(), Device("Adreno (TM) 740"), std::nullopt),
              Q::Medium);
    EXPECT_TRUE(log.Contains("[AutoQualitySetter] Error detecting RAM tier: "));
    EXPECT_TRUE(log.Contains("[AutoQualitySetter] No matching tier found for GPU: Adreno (TM) 740"));
    // a list that is empty or no list at all answers Medium without asking memory
    for (std::string bad : {"[]", "{\"gpu\": 1", "42"}) {
        // The calls above went on to memory, so the check that RAM detection is absent needs a
        // capture of its own.
        engine::LogCapture parse;
        EXPECT_EQ(AutoQualitySetter::DetectSetting(bad, Device("Adreno (TM) 740"), 2000), Q::Medium) << bad;
        EXPECT_TRUE(parse.Contains("[AutoQualitySetter] Failed to parse GPU tier list or it's empty."))
            << bad;
        EXPECT_FALSE(parse.Contains("RAM detection"));
    }
    AutoQualitySetter::ResetForTests();
}

TEST(AutoQualitySetter, ShippedListGivesTheHeadlessDeviceAFixedTier) {
    engine::GraphicsDevice::Reset();
    engine::LogCapture log;
    EXPECT_EQ(AutoQualitySetter::DetectSetting(), Q::Medium);
    EXPECT_TRUE(log.Contains("Found tier 'B' by exact GPU name match: Null Device")) << Joined(log);
    AutoQualitySetter::ResetForTests();
}

TEST(GpuDetect, NamesSortIntoFamilyAndModel) {
    struct Case {
        const char* name;
        const char* vendor;
        const char* family;
        const char* model;
        const char* key;
    };
    // The key joins family and model in upper case with an underscore, while the model itself may
    // keep its case, as llvmpipe does. With an empty name the vendor stands in: Qualcomm still
    // leads to the Adreno family and becomes the model.
    const Case cases[] = {
        {"Adreno (TM) 740", "Qualcomm", "Adreno", "740", "ADRENO_740"},
        {"Mali-G78 MP14", "ARM", "Mali", "G78", "MALI_G78"},
        {"PowerVR Rogue GE8320", "Imagination Technologies", "PowerVR", "ROGUE", "POWERVR_ROGUE"},
        {"Apple A15 GPU", "Apple", "Apple", "A15", "APPLE_A15"},
        {"NVIDIA GeForce RTX 3060", "NVIDIA Corporation", "NVIDIA", "RTX_3060", "NVIDIA_RTX_3060"},
        {"AMD Radeon RX 6600", "AMD", "AMD", "RX_6600", "AMD_RX_6600"},
        {"Intel(R) UHD   Graphics 620", "Intel", "Intel", "UHD_GRAPHICS_620", "INTEL_UHD_GRAPHICS_620"},
        {"llvmpipe", "Mesa", "Unknown", "llvmpipe", "UNKNOWN_LLVMPIPE"},
        {"", "Qualcomm", "Adreno", "Qualcomm", "ADRENO_QUALCOMM"},
    };
    for (const auto& c : cases) {
        auto n = GpuDetect::GetNormalized(Device(c.name, c.vendor));
        EXPECT_EQ(n.Family, c.family) << c.name;
        EXPECT_EQ(n.Model, c.model) << c.name;
        EXPECT_EQ(n.Key, c.key) << c.name;
    }
    EXPECT_EQ(AutoQualitySetter::CleanGpuName(std::string(" Adreno (TM) 740 ")), "Adreno 740");
    // one pass over the doubled spaces, as the list's names were cleaned
    EXPECT_EQ(AutoQualitySetter::CleanGpuName(std::string("Adreno (TM)  740")), "Adreno  740");
    EXPECT_EQ(AutoQualitySetter::Normalize("Mali-G78 MP14"), "malig78mp14");
    EXPECT_EQ(GpuDetect::Raw{}.ToString().rfind("GPU Raw Data:\n  Device Name: null\n", 0), 0u);
}
