// Running the host tool of the build tree as a program, for the tests of tools/.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tools_test {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Example(const char* name) { return std::string(VESTOQ_EXAMPLES_DIR) + "/" + name; }

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the tool with the arguments, in the folder `dir` when one is given.
inline Result RunTool(const std::vector<std::string>& args, const std::string& dir = "") {
  static int serial = 0;
  const std::string errFile =
      testing::TempDir() + "tools_host_err_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
  std::string command = dir.empty() ? "" : "cd " + ShellQuoted(dir) + " && ";
  command += ShellQuoted(VESTOQ_HOST_TOOL);
  for (const std::string& a : args) command += " " + ShellQuoted(a);
  command += " 2>" + ShellQuoted(errFile);
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = ReadFile(errFile);
  std::remove(errFile.c_str());
  return r;
}

// A scenario file for the length of one test.
class ScenarioFile {
 public:
  ScenarioFile(const std::string& name, const std::string& text)
      : path_(testing::TempDir() + "tools_host_" + std::to_string(getpid()) + "_" + name + ".json") {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~ScenarioFile() { std::remove(path_.c_str()); }
  ScenarioFile(const ScenarioFile&) = delete;
  ScenarioFile& operator=(const ScenarioFile&) = delete;
  operator const std::string&() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tools_test
