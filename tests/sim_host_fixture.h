// A small schema and helpers for the tests of the stand-in store.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/system.h"
#include "platform/win.h"
#include "sim/host/host.h"
#include "sim/system/system.h"
#include "store/interfaces.h"

namespace simtest {

inline std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}
#define EXPECT_HR(expected, actual) EXPECT_EQ(::simtest::Hex(expected), ::simtest::Hex(actual))
#define ASSERT_HR(expected, actual) ASSERT_EQ(::simtest::Hex(expected), ::simtest::Hex(actual))

// Two failures that no code of the store answers by itself.
constexpr HRESULT kDenied = static_cast<HRESULT>(0x80070005);
constexpr HRESULT kAborted = static_cast<HRESULT>(0x80004004);

inline const WCHAR* W(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }

// Releases what a host call handed out.
template <class T>
struct Releaser {
  void operator()(T* p) const {
    if (p != nullptr) p->Release();
  }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser<T>>;

constexpr GUID MakeId(uint32_t n) { return GUID{n, 0x7E57, 0x7E57, {0x7E, 0x57, 0, 0, 0, 0, 0, 0}}; }

inline constexpr GUID kBase = MakeId(1);
inline constexpr GUID kDerived = MakeId(2);
inline constexpr GUID kOther = MakeId(3);
inline constexpr GUID kPart = MakeId(4);
inline constexpr GUID kLeaf = MakeId(5);
inline constexpr GUID kSettings = MakeId(6);
inline constexpr GUID kElement = MakeId(7);
inline constexpr GUID kGrandChild = MakeId(8);  // derives from kDerived

constexpr uint32_t kU32 = 0x58C00001;
constexpr uint32_t kI32 = 0x5AC00002;
constexpr uint32_t kF64 = 0x68C00003;
constexpr uint32_t kName = 0xB8C0000B;
constexpr uint32_t kRef = 0x20C00004;
constexpr uint32_t kList = 0xEEC00005;
constexpr uint32_t kArray = 0xE2C00006;
constexpr uint32_t kSeven = 0x58C00007;  // defaults to 7
constexpr uint32_t kPartRef = 0x20C00010;
constexpr uint32_t kLeafRef = 0x20C00011;
constexpr uint32_t kSettingsRef = 0x20C00013;

// Base (every value type) <- Derived (a part with a leaf, settings of three
// elements) <- GrandChild; Other is unrelated.
inline sim::Schema TestSchema() {
  sim::Schema s;
  s.Add(sim::ClassDef(kBase, "Base")
            .Attr(kU32)
            .Attr(kI32)
            .Attr(kF64)
            .Attr(kName)
            .Attr(kRef)
            .Attr(kList)
            .Attr(kArray)
            .Attr(kSeven, sim::Value(uint32_t{7})));
  s.Add(sim::ClassDef(kDerived, "Derived")
            .Base(kBase)
            .SubObject(kPartRef, kPart)
            .Settings(kSettingsRef, kSettings, kElement, 3));
  s.Add(sim::ClassDef(kGrandChild, "GrandChild").Base(kDerived));
  s.Add(sim::ClassDef(kOther, "Other").Attr(kU32).Attr(kName));
  s.Add(sim::ClassDef(kPart, "Part").Attr(kU32).SubObject(kLeafRef, kLeaf));
  s.Add(sim::ClassDef(kLeaf, "Leaf").Attr(kU32));
  s.Add(sim::ClassDef(kSettings, "Settings").Attr(kU32));
  s.Add(sim::ClassDef(kElement, "Element").Attr(kU32).Attr(kName));
  return s;
}

// A fresh simulated machine and host per test; both must be clean after it.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  // Every test ends with every reference and text given back, and no misuse,
  // unless it leaves them on purpose.
  void TearDown() override {
    if (expectClean_) {
      EXPECT_EQ(host_->Report(), "");
    }
    host_.reset();
    EXPECT_EQ(sim::LeakReport(), "");
  }
  sim::Host& host() { return *host_; }
  IquvConfiguration* config() { return host_->Configuration(); }

  // A new reference to an object, as GetObject hands it out.
  Ptr<IquvObject> Open(const GUID& id) {
    IquvObject* o = nullptr;
    EXPECT_HR(S_OK, config()->GetObject(id, &o));
    return Ptr<IquvObject>(o);
  }

  std::unique_ptr<sim::Host> host_ = std::make_unique<sim::Host>(TestSchema());
  bool expectClean_ = true;
};

}  // namespace simtest
