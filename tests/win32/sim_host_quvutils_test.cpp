// The quvutils.dll stand-in as a real DLL: a DLL that imports from it (as the
// module does) reaches the store of the program that bound it.
#include <gtest/gtest.h>

#include <string>

#include "sim/host/quvutils_binding.h"
#include "tests/sim_host_fixture.h"

namespace simtest {
namespace {

// The cut falls just after the last separator of either kind. Without a separator, npos + 1 wraps
// to 0 and the bare file name is returned.
std::string BesideThisProgram(const char* file) {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1) + file;
}

typedef HRESULT(__cdecl* SetFromTextFn)(IquvObject*, uint32_t, const char*);
typedef void(__cdecl* FreeFn)(void*);

template <class Fn>
Fn Proc(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class QuvutilsDllTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The client imports from quvutils.dll, so this load also fails when that DLL cannot be found.
    client_ = LoadLibraryA(BesideThisProgram("sim_host_quvutils_client.dll").c_str());
    ASSERT_NE(client_, nullptr) << "error " << GetLastError();
    setFromText_ = Proc<SetFromTextFn>(client_, "ClientSetFromText");
    free_ = Proc<FreeFn>(client_, "ClientFree");
    ASSERT_NE(setFromText_, nullptr);
    ASSERT_NE(free_, nullptr);
  }
  // GoogleTest runs this even after a fatal failure in SetUp, hence the null check. Unbinding
  // comes first, before the client is freed and the base fixture is torn down.
  void TearDown() override {
    sim::UnbindQuvutilsDll();
    if (client_ != nullptr) FreeLibrary(client_);
    HostTest::TearDown();
  }

  HMODULE client_ = nullptr;
  SetFromTextFn setFromText_ = nullptr;
  FreeFn free_ = nullptr;
};

TEST_F(QuvutilsDllTest, ImportedFunctionsReachTheBoundStore) {
  HMODULE dll = GetModuleHandleA("quvutils.dll");
  ASSERT_NE(dll, nullptr) << "the client's import did not load quvutils.dll";
  for (const char* name : {"quvSetAttributeValueFromString", "quvFree", SIM_BIND_QUVUTILS_EXPORT}) {
    EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(dll, name)), nullptr) << name;
  }

  const GUID id = host().Create(kBase);
  Ptr<IquvObject> o = Open(id);
  EXPECT_HR(E_UNEXPECTED, setFromText_(o.get(), kU32, "12"));  // not bound yet
  std::string error;
  ASSERT_TRUE(sim::BindQuvutilsDll(&error)) << error;

  EXPECT_HR(S_OK, setFromText_(o.get(), kU32, "12"));
  EXPECT_EQ(host().U32(id, kU32), 12u);
  EXPECT_HR(sim::kErrTypeMismatch, setFromText_(o.get(), kU32, "x"));
  // Two and not three: the call made before binding never reached the host, while the refused "x"
  // did and counts.
  EXPECT_EQ(host().CountCalls("quvutils::quvSetAttributeValueFromString"), 2u);

  host().Set(id, kName, std::u16string(u"Axis"));
  WCHAR* text = nullptr;
  ASSERT_HR(S_OK, o->GetString(kName, &text));
  ASSERT_EQ(host().OutstandingStrings(), 1u);
  // The string was allocated by the store and is freed through the DLL. Both the host's count and
  // the task block check must show it gone; afterwards the pointer serves as an address and is not
  // read.
  free_(text);
  EXPECT_EQ(host().OutstandingStrings(), 0u);
  EXPECT_FALSE(sim::com::IsTaskBlock(text));

  sim::UnbindQuvutilsDll();
  // After unbinding, the import answers as it did before binding, and the stored value stays 12.
  EXPECT_HR(E_UNEXPECTED, setFromText_(o.get(), kU32, "13"));
  EXPECT_EQ(host().U32(id, kU32), 12u);
}

}  // namespace
}  // namespace simtest
