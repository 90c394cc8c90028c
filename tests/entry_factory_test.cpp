// The factory algorithm, with a small expert of the test's own that counts its
// lives and can fail its allocation, its construction or its QueryInterface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "entry/factory.h"
#include "platform/win.h"

namespace {

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}
// Codes are compared as hex text so that a mismatch is readable in the test output.
#define EXPECT_HR(expected, actual) EXPECT_EQ(Hex(expected), Hex(actual))
#define ASSERT_HR(expected, actual) ASSERT_EQ(Hex(expected), Hex(actual))

constexpr CLSID kOwnId = {0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}};
constexpr IID kExpertIid = {0xA0A0A0A0, 0xB1B1, 0xC2C2, {0xD3, 0xD3, 0xE4, 0xE4, 0xF5, 0xF5, 0x06, 0x06}};
// Differs from kExpertIid in the last byte alone, 0x07 against 0x06, so the refusal depends on the
// whole id being compared.
constexpr IID kOtherIid = {0xA0A0A0A0, 0xB1B1, 0xC2C2, {0xD3, 0xD3, 0xE4, 0xE4, 0xF5, 0xF5, 0x06, 0x07}};

// Answer comes after the IUnknown methods in the table, so calling it through the returned pointer
// shows that the pointer leads to the right interface.
struct ITestExpert : IUnknown {
  virtual int STDMETHODCALLTYPE Answer() = 0;
};

// Counters and switches live outside the expert because they must be readable after it is
// destroyed and settable before it exists.
struct Lives {
  int constructed = 0;
  int destroyed = 0;
  bool failAllocation = false;
  bool throwInConstructor = false;
};
Lives lives;

class TestExpert : public ITestExpert {
 public:
  TestExpert() {
    // Thrown before the count goes up, and a constructor that throws gets no destructor call, so
    // both counters stay unchanged.
    if (lives.throwInConstructor) throw std::runtime_error("construction failed");
    ++lives.constructed;
  }
  virtual ~TestExpert() { ++lives.destroyed; }

  // Because this operator is noexcept, a null result makes the new expression skip the constructor
  // and yield null.
  static void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
    return lives.failAllocation ? nullptr : ::operator new(size, tag);
  }
  static void operator delete(void* memory) noexcept { ::operator delete(memory); }
  // The language calls this matching form when the constructor throws inside new (std::nothrow);
  // without it the memory would not be given back.
  static void operator delete(void* memory, const std::nothrow_t&) noexcept { ::operator delete(memory); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (!(iid == kExpertIid)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<ITestExpert*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    // The count was copied to a local because refs_ no longer exists once the object has deleted
    // itself.
    if (left == 0) delete this;
    return left;
  }
  int STDMETHODCALLTYPE Answer() override { return 42; }

 private:
  // Starts at 0, so the reference the caller receives is the one QueryInterface adds. If
  // QueryInterface fails, the count is still 0 and no Release is due.
  ULONG refs_ = 0;
};

void* const kUntouched = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));

class FactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { lives = Lives{}; }
  HRESULT Create(const CLSID& requested, void** out, const IID& iid = kExpertIid) {
    return vestoq::CreateExpert<TestExpert>(requested, kOwnId, iid, out);
  }
};

TEST_F(FactoryTest, OwnIdGivesTheInterfaceWithOneReferenceThatTheLastReleaseDestroys) {
  void* out = kUntouched;
  ASSERT_HR(S_OK, Create(kOwnId, &out));
  ASSERT_NE(out, nullptr);
  ASSERT_NE(out, kUntouched);
  auto* expert = static_cast<ITestExpert*>(out);
  EXPECT_EQ(expert->Answer(), 42);
  EXPECT_EQ(expert->AddRef(), 2u);
  EXPECT_EQ(expert->Release(), 1u);
  EXPECT_EQ(lives.destroyed, 0);
  EXPECT_EQ(expert->Release(), 0u);
  EXPECT_EQ(lives.constructed, 1);
  EXPECT_EQ(lives.destroyed, 1);
}

TEST_F(FactoryTest, EveryOtherClassIdIsRefusedWithoutCreatingAnything) {
  // A difference in any one of the 16 bytes counts.
  CLSID ids[] = {kOwnId, kOwnId, kOwnId, kOwnId, kOwnId, CLSID{}};
  // Each line flips a single bit in a different part of the id, from the first field to the last
  // byte; the sixth id stays all zero.
  ids[0].Data1 ^= 1;
  ids[1].Data2 ^= 0x100;
  ids[2].Data3 ^= 0x8000;
  ids[3].Data4[0] ^= 0x80;
  ids[4].Data4[7] ^= 1;
  for (const CLSID& id : ids) {
    void* out = kUntouched;
    EXPECT_HR(E_FAIL, Create(id, &out));
    EXPECT_EQ(out, kUntouched);
  }
  EXPECT_EQ(lives.constructed, 0);
}

TEST_F(FactoryTest, AllocationOrConstructionFailureIsEFailWithOutUntouched) {
  lives.failAllocation = true;
  void* out = kUntouched;
  EXPECT_HR(E_FAIL, Create(kOwnId, &out));
  EXPECT_EQ(out, kUntouched);

  // Clears failAllocation, so the second attempt gets memory and reaches the throwing constructor.
  lives = Lives{};
  lives.throwInConstructor = true;
  EXPECT_HR(E_FAIL, Create(kOwnId, &out));
  EXPECT_EQ(out, kUntouched);
  EXPECT_EQ(lives.constructed, 0);
}

TEST_F(FactoryTest, FailedQueryInterfaceDestroysTheNewExpertAndPassesItsAnswerOn) {
  // One expert is built and destroyed here, which shows that the null output is found by
  // QueryInterface and not before construction.
  EXPECT_HR(E_POINTER, Create(kOwnId, nullptr));
  EXPECT_EQ(lives.constructed, 1);
  EXPECT_EQ(lives.destroyed, 1);

  void* out = kUntouched;
  EXPECT_HR(E_NOINTERFACE, Create(kOwnId, &out, kOtherIid));
  // NULL and not the untouched value: the expert's own QueryInterface clears the output when it
  // refuses, and the factory leaves that as it is.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(lives.constructed, 2);
  EXPECT_EQ(lives.destroyed, 2);
}

}  // namespace
