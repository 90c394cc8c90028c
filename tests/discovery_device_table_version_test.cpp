// The version probe of the older driver library over the simulated version
// information.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "discovery/version_probe.h"
#include "sim/system/system.h"

namespace {

constexpr uint32_t Untouched = 0xC0FFEE11;

struct VersionCase {
  const char* name;
  std::function<void()> arrange;
  bool readable;  // the version is read; otherwise the defaults 5.1 and the build untouched
  uint32_t major, minor, build;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionProbeTest : public ::testing::TestWithParam<VersionCase> {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override { EXPECT_EQ(sim::LeakReport(), ""); }
};

// Registered in the system directory: the probe names the file alone and
// Windows finds it along its search path.
const std::string RudvakPath = "C:\\WINDOWS\\system32\\Rudvak32.dll";

sim::version::File& Rudvak(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  return sim::version::SetFileVersion(RudvakPath, a, b, c, d);
}

TEST_P(VersionProbeTest, ReadsTheFixedFileVersionOrFallsBack) {
  const VersionCase& c = GetParam();
  c.arrange();
  uint32_t major = Untouched, minor = Untouched, build = Untouched;
  vestoq::GetRudvakVersion(&major, &minor, &build);
  if (c.readable) {
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(build, c.build);
  } else {
    EXPECT_EQ(major, 5u);
    EXPECT_EQ(minor, 1u);
    EXPECT_EQ(build, Untouched) << "the build keeps its previous value";
  }
  // The library is asked for by its file name alone, and the root block only.
  for (const sim::version::Call& call : sim::version::Calls()) {
    if (call.kind == sim::version::Call::Query) {
      EXPECT_EQ(call.name, "\\");
    } else {
      EXPECT_EQ(call.name, "Rudvak32.dll");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, VersionProbeTest,
    ::testing::Values(
        // 4.0.2.7: the older driver; the build carries the third number in its high half.
        VersionCase{"Older", [] { Rudvak(4, 0, 2, 7); }, true, 4, 0, 0x00020007},
        VersionCase{"Newer", [] { Rudvak(5, 2, 0x1234, 0xFFFF); }, true, 5, 2, 0x1234FFFF},
        VersionCase{"AllOnes", [] { Rudvak(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF); }, true, 0xFFFF, 0xFFFF,
                    0xFFFFFFFF},
        VersionCase{"MissingFile", [] {}, false, 0, 0, 0},
        VersionCase{"UnreadableBlock", [] { Rudvak(4, 0, 2, 7).readable = false; }, false, 0, 0, 0},
        VersionCase{"QueryFails", [] { Rudvak(4, 0, 2, 7).queryFails = true; }, false, 0, 0, 0},
        // The root block is there but shorter than the fixed file information.
        VersionCase{"ShortFixedBlock", [] { Rudvak(4, 0, 2, 7).fixedLength = 12; }, false, 0, 0, 0},
        VersionCase{"FixedBlockOneByteShort", [] { Rudvak(4, 0, 2, 7).fixedLength = 51; }, false, 0, 0, 0},
        // A size whose one extra byte wraps to nothing must not become a tiny buffer.
        VersionCase{"AbsurdSize",
                    [] {
                      sim::version::File& f = Rudvak(4, 0, 2, 7);
                      f.sizeSet = true;
                      f.reportedSize = 0xFFFFFFFF;
                    },
                    false, 0, 0, 0},
        // A size too small for the block: only part of it is copied.
        VersionCase{"SizeTooSmall",
                    [] {
                      sim::version::File& f = Rudvak(4, 0, 2, 7);
                      f.sizeSet = true;
                      f.reportedSize = 44;
                    },
                    false, 0, 0, 0},
        // A size larger than the block does no harm.
        VersionCase{"SizeLarger",
                    [] {
                      sim::version::File& f = Rudvak(4, 0, 2, 7);
                      f.sizeSet = true;
                      f.reportedSize = 4096;
                    },
                    true, 4, 0, 0x00020007}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(VersionProbe, AbsurdSizeReadsNothing) {
  sim::Reset();
  sim::version::File& f = Rudvak(4, 0, 2, 7);
  f.sizeSet = true;
  f.reportedSize = 0xFFFFFFFF;
  uint32_t major = 0, minor = 0, build = 0;
  vestoq::GetRudvakVersion(&major, &minor, &build);
  for (const sim::version::Call& call : sim::version::Calls()) {
    EXPECT_EQ(call.kind, sim::version::Call::Size) << "nothing is read into a buffer of a wrapped size";
  }
  EXPECT_EQ(sim::LeakReport(), "");
}

}  // namespace
